ravlen_test(NAME tst_folder_database SOURCES ${RAVLEN_TEST_DIR}/tst_folder_database.cpp)
