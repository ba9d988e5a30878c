ravlen_test(NAME tst_command_line SOURCES ${RAVLEN_TEST_DIR}/tst_command_line.cpp)
ravlen_test(NAME tst_startup SOURCES ${RAVLEN_TEST_DIR}/tst_startup.cpp)
ravlen_test(NAME tst_main_frame UI SOURCES ${RAVLEN_TEST_DIR}/tst_main_frame.cpp)
ravlen_test(NAME tst_ravlen_process UI SOURCES ${RAVLEN_TEST_DIR}/tst_ravlen_process.cpp)
add_dependencies(tst_ravlen_process ravlen)
ravlen_test(NAME tst_frame_commands UI SOURCES ${RAVLEN_TEST_DIR}/tst_frame_commands.cpp)
ravlen_test(NAME tst_frame_packet UI SOURCES ${RAVLEN_TEST_DIR}/tst_frame_packet.cpp)
# No window outside the shell includes the frame's header, so app/ and the subsystems form no circle.
add_test(NAME windowsNeverIncludeTheFrame
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -P ${RAVLEN_TEST_DIR}/check/no_frame_include.cmake)
ravlen_test(NAME tst_frame_config UI SOURCES ${RAVLEN_TEST_DIR}/tst_frame_config.cpp)
