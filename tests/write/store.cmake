# Storing written messages: the bytes of each part, splitting, carbon copies, attachments.
ravlen_test(NAME tst_store_message SOURCES ${RAVLEN_TEST_DIR}/tst_store_message.cpp)
# Forwarding a message into the reply file: the addressee rules, the note and the stored bytes.
ravlen_test(NAME tst_forward_message SOURCES ${RAVLEN_TEST_DIR}/tst_forward_message.cpp)
