ravlen_test(NAME tst_sounds SOURCES ${RAVLEN_TEST_DIR}/tst_sounds.cpp)
