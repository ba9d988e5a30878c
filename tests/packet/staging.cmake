# What the unpacking of a packet leaves in the work directory, whichever archiver ran.
ravlen_test(NAME tst_unpack_staging SOURCES ${RAVLEN_TEST_DIR}/tst_unpack_staging.cpp)
add_dependencies(tst_unpack_staging rvlzip rvlunzip)
