ravlen_test(NAME tst_skip_lists SOURCES ${RAVLEN_TEST_DIR}/tst_skip_lists.cpp)
ravlen_test(NAME tst_reading_order SOURCES ${RAVLEN_TEST_DIR}/tst_reading_order.cpp)
