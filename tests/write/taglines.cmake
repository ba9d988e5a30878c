ravlen_test(NAME tst_taglines SOURCES ${RAVLEN_TEST_DIR}/tst_taglines.cpp)
