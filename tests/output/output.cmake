ravlen_test(NAME tst_page_setup SOURCES ${RAVLEN_TEST_DIR}/tst_page_setup.cpp)
ravlen_test(NAME tst_header_block SOURCES ${RAVLEN_TEST_DIR}/tst_header_block.cpp)
# Printing into PDF files through the reader's Print command, with real dialogs offscreen.
ravlen_test(NAME tst_print_job SOURCES ${RAVLEN_TEST_DIR}/tst_print_job.cpp UI)
add_dependencies(tst_print_job rvlzip rvlunzip)
ravlen_test(NAME tst_export_writer SOURCES ${RAVLEN_TEST_DIR}/tst_export_writer.cpp)
