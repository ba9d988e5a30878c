# The reply editor's rules without windows: starting a reply, header rules, quoting, its files.
ravlen_test(NAME tst_reply_core SOURCES ${RAVLEN_TEST_DIR}/tst_reply_core.cpp)
ravlen_test(NAME tst_quoting SOURCES ${RAVLEN_TEST_DIR}/tst_quoting.cpp)
ravlen_test(NAME tst_write_files SOURCES ${RAVLEN_TEST_DIR}/tst_write_files.cpp)
