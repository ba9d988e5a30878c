# The speller's dialogs driven offscreen, and the checks of the reply editor into the reply file.
ravlen_test(NAME tst_spelling_windows SOURCES ${RAVLEN_TEST_DIR}/tst_spelling_windows.cpp UI)
add_dependencies(tst_spelling_windows rvlzip rvlunzip)
