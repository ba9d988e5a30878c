# HEADERS.DAT: the directory of its sections and their fields.
ravlen_test(NAME tst_headers_dat SOURCES ${RAVLEN_TEST_DIR}/tst_headers_dat.cpp)
# Opening packets with HEADERS.DAT, and reply packets that bring one.
ravlen_test(NAME tst_headers_session SOURCES ${RAVLEN_TEST_DIR}/tst_headers_session.cpp)
add_dependencies(tst_headers_session rvlzip rvlunzip)
