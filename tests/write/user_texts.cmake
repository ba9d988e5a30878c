# List files, user text records and the macros of user texts.
ravlen_test(NAME tst_list_files SOURCES ${RAVLEN_TEST_DIR}/tst_list_files.cpp)
ravlen_test(NAME tst_user_texts SOURCES ${RAVLEN_TEST_DIR}/tst_user_texts.cpp)
