# Replies of packets whose door takes full To and Subject fields: the stored bytes, and the header
# dialog's and the editor's part in it.
ravlen_test(NAME tst_extended_store SOURCES ${RAVLEN_TEST_DIR}/tst_extended_store.cpp)
ravlen_test(NAME tst_extended_edit SOURCES ${RAVLEN_TEST_DIR}/tst_extended_edit.cpp UI)
add_dependencies(tst_extended_edit rvlzip rvlunzip)
