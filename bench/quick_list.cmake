add_executable(bench_quick_list EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_quick_list.cpp)
target_link_libraries(bench_quick_list PRIVATE ravlen_ui)
# The list window runs on the frame stand-in the window tests use.
target_include_directories(bench_quick_list PRIVATE ${CMAKE_SOURCE_DIR}/tests)
