# Opening and closing packets, the conference table, index building and the reply file.
ravlen_test(NAME tst_packet_session SOURCES ${RAVLEN_TEST_DIR}/tst_packet_session.cpp)
# The sample packet is one of the real packets it opens.
add_dependencies(tst_packet_session rvlzip rvlunzip ravlen_sample)
ravlen_test(NAME tst_session_parts SOURCES ${RAVLEN_TEST_DIR}/tst_session_parts.cpp)
add_dependencies(tst_session_parts rvlzip rvlunzip)
