ravlen_test(NAME tst_archiver SOURCES ${RAVLEN_TEST_DIR}/tst_archiver.cpp)
add_dependencies(tst_archiver rvlzip rvlunzip)
