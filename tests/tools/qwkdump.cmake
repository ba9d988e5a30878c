ravlen_test(NAME tst_qwkdump SOURCES ${RAVLEN_TEST_DIR}/tst_qwkdump.cpp)
add_dependencies(tst_qwkdump qwkdump rvlunzip rvlzip ravlen_sample)
# qwkreply run as a user runs it, its replies read back with qwkdump --rep.
ravlen_test(NAME tst_qwkreply SOURCES ${RAVLEN_TEST_DIR}/tst_qwkreply.cpp)
add_dependencies(tst_qwkreply qwkreply qwkdump rvlunzip rvlzip)
