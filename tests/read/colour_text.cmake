ravlen_test(NAME tst_display_lines SOURCES ${RAVLEN_TEST_DIR}/tst_display_lines.cpp)
