ravlen_test(NAME tst_ansi_screen SOURCES ${RAVLEN_TEST_DIR}/tst_ansi_screen.cpp)
ravlen_test(NAME tst_ansi_text_files SOURCES ${RAVLEN_TEST_DIR}/tst_ansi_text_files.cpp)
ravlen_test(NAME tst_ansi_window UI SOURCES ${RAVLEN_TEST_DIR}/tst_ansi_window.cpp)
