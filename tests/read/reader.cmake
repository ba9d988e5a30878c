ravlen_test(NAME tst_read_window SOURCES ${RAVLEN_TEST_DIR}/tst_read_window.cpp UI)
add_dependencies(tst_read_window rvlzip rvlunzip)
# The reader with full header fields and UTF-8 messages.
ravlen_test(NAME tst_read_window_headers SOURCES ${RAVLEN_TEST_DIR}/tst_read_window_headers.cpp UI)
add_dependencies(tst_read_window_headers rvlzip rvlunzip)
# The reader's export, export and print, forward and jump, and the quick list's export.
ravlen_test(NAME tst_read_window_actions SOURCES ${RAVLEN_TEST_DIR}/tst_read_window_actions.cpp UI)
add_dependencies(tst_read_window_actions rvlzip rvlunzip)
