ravlen_test(NAME tst_sounds SOURCES ${RAVLEN_TEST_DIR}/tst_sounds.cpp)
ravlen_test(NAME tst_config_checks SOURCES ${RAVLEN_TEST_DIR}/tst_config_checks.cpp)
ravlen_test(NAME tst_config_notebook SOURCES ${RAVLEN_TEST_DIR}/tst_config_notebook.cpp UI)
