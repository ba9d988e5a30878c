add_executable(bench_folders EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_folders.cpp)
target_link_libraries(bench_folders PRIVATE ravlen_ui)
