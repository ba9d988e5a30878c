ravlen_test(NAME tst_write_window SOURCES ${RAVLEN_TEST_DIR}/tst_write_window.cpp UI)
add_dependencies(tst_write_window rvlzip rvlunzip)
# The reply editor's store commands, end to end into the reply packet.
ravlen_test(NAME tst_write_store SOURCES ${RAVLEN_TEST_DIR}/tst_write_store.cpp UI)
add_dependencies(tst_write_store rvlzip rvlunzip)
# The store commands in the real frame.
ravlen_test(NAME tst_frame_store SOURCES ${RAVLEN_TEST_DIR}/tst_frame_store.cpp UI)
add_dependencies(tst_frame_store rvlzip rvlunzip ravlen_sample)
