# The conference list: its lines, the add and drop requests, and the window over a real frame.
ravlen_test(NAME tst_conf_list_lines SOURCES ${RAVLEN_TEST_DIR}/tst_conf_list_lines.cpp)
ravlen_test(NAME tst_control_message SOURCES ${RAVLEN_TEST_DIR}/tst_control_message.cpp)
add_dependencies(tst_control_message rvlzip rvlunzip)
ravlen_test(NAME tst_conf_list_window UI SOURCES ${RAVLEN_TEST_DIR}/tst_conf_list_window.cpp)
