# Opening packets whose MESSAGES.DAT or index files are damaged.
ravlen_test(NAME tst_damaged_packet SOURCES ${RAVLEN_TEST_DIR}/tst_damaged_packet.cpp)
add_dependencies(tst_damaged_packet rvlzip rvlunzip)
