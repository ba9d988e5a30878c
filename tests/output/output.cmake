ravlen_test(NAME tst_page_setup SOURCES ${RAVLEN_TEST_DIR}/tst_page_setup.cpp)
ravlen_test(NAME tst_header_block SOURCES ${RAVLEN_TEST_DIR}/tst_header_block.cpp)
# Printing into PDF files through the reader's Print command, with real dialogs offscreen.
ravlen_test(NAME tst_print_job SOURCES ${RAVLEN_TEST_DIR}/tst_print_job.cpp UI)
add_dependencies(tst_print_job rvlzip rvlunzip)
# The attachment table, its list, markers and placing, headless over real packets.
ravlen_test(NAME tst_attachment_table SOURCES ${RAVLEN_TEST_DIR}/tst_attachment_table.cpp)
add_dependencies(tst_attachment_table rvlzip rvlunzip)
ravlen_test(NAME tst_attachment_copy SOURCES ${RAVLEN_TEST_DIR}/tst_attachment_copy.cpp)
# The File Attachments window on a real frame, with the reply packet its replies' files go out in.
ravlen_test(NAME tst_attachment_window SOURCES ${RAVLEN_TEST_DIR}/tst_attachment_window.cpp UI)
add_dependencies(tst_attachment_window rvlzip rvlunzip)
ravlen_test(NAME tst_export_writer SOURCES ${RAVLEN_TEST_DIR}/tst_export_writer.cpp)
