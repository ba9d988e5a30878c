# The internal packer: writes a plain zip from a list of files.
add_executable(rvlzip ${CMAKE_CURRENT_LIST_DIR}/rvlzip.cpp)
target_link_libraries(rvlzip PRIVATE PkgConfig::LIBARCHIVE)
set_target_properties(rvlzip PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
install(TARGETS rvlzip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
