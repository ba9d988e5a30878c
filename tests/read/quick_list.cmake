ravlen_test(NAME tst_msg_list_window SOURCES ${RAVLEN_TEST_DIR}/tst_msg_list_window.cpp UI)
add_dependencies(tst_msg_list_window rvlzip rvlunzip)
