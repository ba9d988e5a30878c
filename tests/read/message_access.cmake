ravlen_test(NAME tst_message_access SOURCES ${RAVLEN_TEST_DIR}/tst_message_access.cpp)
ravlen_test(NAME tst_message_list SOURCES ${RAVLEN_TEST_DIR}/tst_message_list.cpp)
ravlen_test(NAME tst_read_marks SOURCES ${RAVLEN_TEST_DIR}/tst_read_marks.cpp)
# Read marks kept across opening and closing a packet through the session's read-mark calls.
ravlen_test(NAME tst_read_marks_session SOURCES ${RAVLEN_TEST_DIR}/tst_read_marks_session.cpp)
add_dependencies(tst_read_marks_session rvlzip rvlunzip)
ravlen_test(NAME tst_message_window SOURCES ${RAVLEN_TEST_DIR}/tst_message_window.cpp)
