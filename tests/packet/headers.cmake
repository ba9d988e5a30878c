# HEADERS.DAT: the directory of its sections and their fields.
ravlen_test(NAME tst_headers_dat SOURCES ${RAVLEN_TEST_DIR}/tst_headers_dat.cpp)
