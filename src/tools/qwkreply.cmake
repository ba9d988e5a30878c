# qwkreply stores one message, read from standard input, in a packet's reply packet, headless.
add_executable(qwkreply ${CMAKE_CURRENT_LIST_DIR}/qwkreply.cpp)
target_link_libraries(qwkreply PRIVATE ravlen_core ravlen_tool_packet)
# It unpacks and packs with the internal archivers found beside it.
add_dependencies(qwkreply rvlunzip rvlzip)
install(TARGETS qwkreply RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
