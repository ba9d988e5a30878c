ravlen_test(NAME tst_pick_lists SOURCES ${RAVLEN_TEST_DIR}/tst_pick_lists.cpp UI)
