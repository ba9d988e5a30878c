ravlen_test(NAME tst_archiver_programs SOURCES ${RAVLEN_TEST_DIR}/tst_archiver_programs.cpp
  LIBS PkgConfig::LIBARCHIVE)
add_dependencies(tst_archiver_programs rvlzip rvlunzip)
