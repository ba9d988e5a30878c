# qwkdump prints a packet's control data, conference table and message index, headless.
add_executable(qwkdump ${CMAKE_CURRENT_LIST_DIR}/qwkdump.cpp)
target_link_libraries(qwkdump PRIVATE ravlen_core ravlen_tool_packet)
# It unpacks with the internal unpacker found beside it.
add_dependencies(qwkdump rvlunzip)
install(TARGETS qwkdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
