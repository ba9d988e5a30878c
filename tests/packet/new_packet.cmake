# Empty packets, the BBS lists, deleting a BBS, the pointer-file copy; the dialogs on real widgets.
ravlen_test(NAME tst_new_packet SOURCES ${RAVLEN_TEST_DIR}/tst_new_packet.cpp)
