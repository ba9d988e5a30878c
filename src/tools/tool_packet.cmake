#The packet opening the headless tools share.
add_library(ravlen_tool_packet STATIC ${CMAKE_CURRENT_LIST_DIR} / tool_packet.cpp)
    target_link_libraries(ravlen_tool_packet PUBLIC ravlen_core)
        target_include_directories(ravlen_tool_packet PUBLIC ${CMAKE_SOURCE_DIR} / src)
