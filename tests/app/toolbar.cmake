ravlen_test(NAME tst_toolbar_data SOURCES ${RAVLEN_TEST_DIR}/tst_toolbar_data.cpp)
ravlen_test(NAME tst_toolbar SOURCES ${RAVLEN_TEST_DIR}/tst_toolbar.cpp UI)
ravlen_test(NAME tst_status_line SOURCES ${RAVLEN_TEST_DIR}/tst_status_line.cpp UI)
