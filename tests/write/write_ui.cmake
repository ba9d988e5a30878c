ravlen_test(NAME tst_write_window SOURCES ${RAVLEN_TEST_DIR}/tst_write_window.cpp UI)
add_dependencies(tst_write_window rvlzip rvlunzip)
