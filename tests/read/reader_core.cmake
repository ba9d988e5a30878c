# The reader's rules without windows: reply drafts, Internet headers, reply marks, attachments.
ravlen_test(NAME tst_reader_core SOURCES ${RAVLEN_TEST_DIR}/tst_reader_core.cpp)
