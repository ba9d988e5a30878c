ravlen_test(NAME tst_skip_lists SOURCES ${RAVLEN_TEST_DIR}/tst_skip_lists.cpp)
ravlen_test(NAME tst_reading_order SOURCES ${RAVLEN_TEST_DIR}/tst_reading_order.cpp)
ravlen_test(NAME tst_read_window_order SOURCES ${RAVLEN_TEST_DIR}/tst_read_window_order.cpp UI)
add_dependencies(tst_read_window_order rvlzip rvlunzip)
