ravlen_test(NAME tst_display_lines SOURCES ${RAVLEN_TEST_DIR}/tst_display_lines.cpp)
ravlen_test(NAME tst_color_read_wnd UI SOURCES ${RAVLEN_TEST_DIR}/tst_color_read_wnd.cpp)
