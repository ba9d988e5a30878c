add_executable(bench_open EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_open.cpp)
target_link_libraries(bench_open PRIVATE ravlen_core)
