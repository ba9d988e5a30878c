# The packet manager: the packet list, BBSIDS.RVL and renaming; its dialogs on real widgets.
ravlen_test(NAME tst_packet_list SOURCES ${RAVLEN_TEST_DIR}/tst_packet_list.cpp)
ravlen_test(NAME tst_packet_manager_dialog SOURCES ${RAVLEN_TEST_DIR}/tst_packet_manager_dialog.cpp UI)
