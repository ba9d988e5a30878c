# The internal unpacker: reads any archive libarchive knows into one directory.
add_executable(rvlunzip ${CMAKE_CURRENT_LIST_DIR}/rvlunzip.cpp)
# Only for the Qt-free code page table; the program links libarchive and nothing of Qt.
target_include_directories(rvlunzip PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(rvlunzip PRIVATE PkgConfig::LIBARCHIVE)
set_target_properties(rvlunzip PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
install(TARGETS rvlunzip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
