add_executable(bench_quote_open EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_quote_open.cpp)
target_link_libraries(bench_quote_open PRIVATE ravlen_ui)
# The reply editor runs on the frame stand-in the window tests use.
target_include_directories(bench_quote_open PRIVATE ${CMAKE_SOURCE_DIR}/tests)
