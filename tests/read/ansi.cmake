ravlen_test(NAME tst_ansi_screen SOURCES ${RAVLEN_TEST_DIR}/tst_ansi_screen.cpp)
