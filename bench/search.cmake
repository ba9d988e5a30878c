add_executable(bench_search EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp)
target_link_libraries(bench_search PRIVATE ravlen_core)
