# The shared test helpers: archive_maker.cpp writes archives with libarchive.
target_link_libraries(ravlen_test_support PUBLIC PkgConfig::LIBARCHIVE)
