ravlen_test(NAME tst_read_window SOURCES ${RAVLEN_TEST_DIR}/tst_read_window.cpp UI)
add_dependencies(tst_read_window rvlzip rvlunzip)
