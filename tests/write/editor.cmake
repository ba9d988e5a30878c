ravlen_test(NAME tst_editor_control SOURCES ${RAVLEN_TEST_DIR}/tst_editor_control.cpp UI)
