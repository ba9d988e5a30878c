# Storing written messages: the bytes of each part, splitting, carbon copies, attachments.
ravlen_test(NAME tst_store_message SOURCES ${RAVLEN_TEST_DIR}/tst_store_message.cpp)
