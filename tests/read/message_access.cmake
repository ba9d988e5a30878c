ravlen_test(NAME tst_message_access SOURCES ${RAVLEN_TEST_DIR}/tst_message_access.cpp)
ravlen_test(NAME tst_message_list SOURCES ${RAVLEN_TEST_DIR}/tst_message_list.cpp)
ravlen_test(NAME tst_read_marks SOURCES ${RAVLEN_TEST_DIR}/tst_read_marks.cpp)
