ravlen_test(NAME tst_settings SOURCES ${RAVLEN_TEST_DIR}/tst_settings.cpp)
ravlen_test(NAME tst_cfg_data SOURCES ${RAVLEN_TEST_DIR}/tst_cfg_data.cpp)
