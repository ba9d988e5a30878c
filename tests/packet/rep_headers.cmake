# The HEADERS.DAT a reply packet carries: its sections, and packing and reopening with it.
ravlen_test(NAME tst_rep_headers SOURCES ${RAVLEN_TEST_DIR}/tst_rep_headers.cpp)
add_dependencies(tst_rep_headers rvlzip rvlunzip)
