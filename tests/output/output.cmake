ravlen_test(NAME tst_page_setup SOURCES ${RAVLEN_TEST_DIR}/tst_page_setup.cpp)
ravlen_test(NAME tst_header_block SOURCES ${RAVLEN_TEST_DIR}/tst_header_block.cpp)
