# Build-time generator of the "ToolBarData" resources (src/res/toolbars.txt -> binary files).
add_executable(mktoolbar ${CMAKE_CURRENT_LIST_DIR}/mktoolbar.cpp ${CMAKE_SOURCE_DIR}/src/app/toolbar_data.cpp)
target_include_directories(mktoolbar PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(mktoolbar PRIVATE Qt6::Core)
set_target_properties(mktoolbar PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/build-tools)
