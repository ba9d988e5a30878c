ravlen_test(NAME tst_qwkdump SOURCES ${RAVLEN_TEST_DIR}/tst_qwkdump.cpp)
add_dependencies(tst_qwkdump qwkdump rvlunzip rvlzip ravlen_sample)
