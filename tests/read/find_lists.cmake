ravlen_test(NAME tst_find_list_model SOURCES ${RAVLEN_TEST_DIR}/tst_find_list_model.cpp)
ravlen_test(NAME tst_find_lists SOURCES ${RAVLEN_TEST_DIR}/tst_find_lists.cpp UI)
