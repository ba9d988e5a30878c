ravlen_test(NAME tst_pick_lists SOURCES ${RAVLEN_TEST_DIR}/tst_pick_lists.cpp UI)
ravlen_test(NAME tst_user_text_dialogs SOURCES ${RAVLEN_TEST_DIR}/tst_user_text_dialogs.cpp UI)
add_dependencies(tst_user_text_dialogs rvlzip rvlunzip)
