# New packets, re-opened replies, pointer files and folder replies of another BBS in the real frame.
ravlen_test(NAME tst_frame_new_packet SOURCES ${RAVLEN_TEST_DIR}/tst_frame_new_packet.cpp UI)
add_dependencies(tst_frame_new_packet rvlzip rvlunzip ravlen_sample)
