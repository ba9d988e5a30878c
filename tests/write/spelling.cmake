# The speller and the reply check on the installed dictionaries, with a scripted popup.
ravlen_test(NAME tst_spelling SOURCES ${RAVLEN_TEST_DIR}/tst_spelling.cpp)
