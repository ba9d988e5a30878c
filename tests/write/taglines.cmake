ravlen_test(NAME tst_taglines SOURCES ${RAVLEN_TEST_DIR}/tst_taglines.cpp)
ravlen_test(NAME tst_tagline_dialogs SOURCES ${RAVLEN_TEST_DIR}/tst_tagline_dialogs.cpp UI)
ravlen_test(NAME tst_tagline_thief SOURCES ${RAVLEN_TEST_DIR}/tst_tagline_thief.cpp UI)
