# QWK formats, the packet writer and its fixture, the sample packet.
ravlen_test(NAME tst_ndx_record SOURCES ${RAVLEN_TEST_DIR}/tst_ndx_record.cpp)
ravlen_test(NAME tst_qwk_header SOURCES ${RAVLEN_TEST_DIR}/tst_qwk_header.cpp)
ravlen_test(NAME tst_control_dat SOURCES ${RAVLEN_TEST_DIR}/tst_control_dat.cpp)
ravlen_test(NAME tst_door_id SOURCES ${RAVLEN_TEST_DIR}/tst_door_id.cpp)
ravlen_test(NAME tst_messages_dat SOURCES ${RAVLEN_TEST_DIR}/tst_messages_dat.cpp)
ravlen_test(NAME tst_packet_writer SOURCES ${RAVLEN_TEST_DIR}/tst_packet_writer.cpp)
