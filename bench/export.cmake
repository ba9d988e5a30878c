add_executable(bench_export EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_export.cpp)
target_link_libraries(bench_export PRIVATE ravlen_ui)
# The reader and its list run on the frame stand-in the window tests use.
target_include_directories(bench_export PRIVATE ${CMAKE_SOURCE_DIR}/tests)
