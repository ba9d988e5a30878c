ravlen_test(NAME tst_skip_lists SOURCES ${RAVLEN_TEST_DIR}/tst_skip_lists.cpp)
