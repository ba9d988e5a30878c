ravlen_test(NAME tst_search_terms SOURCES ${RAVLEN_TEST_DIR}/tst_search_terms.cpp)
ravlen_test(NAME tst_message_search SOURCES ${RAVLEN_TEST_DIR}/tst_message_search.cpp)
ravlen_test(NAME tst_search_windows SOURCES ${RAVLEN_TEST_DIR}/tst_search_windows.cpp UI)
# The frame unpacks the test's packet with the archiver programs.
add_dependencies(tst_search_windows rvlzip rvlunzip)
