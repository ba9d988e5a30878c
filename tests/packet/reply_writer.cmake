# The one writer of stored messages: rollback, a disk that stops mid-store, the torn tail.
ravlen_test(NAME tst_reply_writer SOURCES ${RAVLEN_TEST_DIR}/tst_reply_writer.cpp)
add_dependencies(tst_reply_writer rvlzip rvlunzip)
