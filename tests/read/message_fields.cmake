ravlen_test(NAME tst_message_fields SOURCES ${RAVLEN_TEST_DIR}/tst_message_fields.cpp)
