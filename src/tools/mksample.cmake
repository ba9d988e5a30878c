# mksample makes the sample packet RAVLEN.QWK at build time from the texts in src/res/sample.
add_executable(mksample ${CMAKE_CURRENT_LIST_DIR}/mksample.cpp)
target_link_libraries(mksample PRIVATE ravlen_core PkgConfig::LIBARCHIVE)
# A build tool, not part of the installed program.
set_target_properties(mksample PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(RAVLEN_SAMPLE_DIR ${CMAKE_SOURCE_DIR}/src/res/sample)
file(GLOB_RECURSE RAVLEN_SAMPLE_INPUTS CONFIGURE_DEPENDS ${RAVLEN_SAMPLE_DIR}/*)
add_custom_command(OUTPUT ${RAVLEN_DATA_DIR}/RAVLEN.QWK
  COMMAND mksample ${RAVLEN_SAMPLE_DIR} ${RAVLEN_DATA_DIR}/RAVLEN.QWK
  DEPENDS mksample ${RAVLEN_SAMPLE_INPUTS}
  COMMENT "Making the sample packet RAVLEN.QWK"
  VERBATIM)
add_custom_target(ravlen_sample ALL DEPENDS ${RAVLEN_DATA_DIR}/RAVLEN.QWK)
add_dependencies(ravlen ravlen_sample)
