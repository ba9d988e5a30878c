ravlen_test(NAME tst_folder_database SOURCES ${RAVLEN_TEST_DIR}/tst_folder_database.cpp)
ravlen_test(NAME tst_folder_windows SOURCES ${RAVLEN_TEST_DIR}/tst_folder_windows.cpp UI)
# The reader tests unpack their packet with the archiver programs.
add_dependencies(tst_folder_windows rvlzip rvlunzip)
