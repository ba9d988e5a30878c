# The spelling library on the installed dictionaries.
ravlen_test(NAME tst_spell_engine SOURCES ${RAVLEN_TEST_DIR}/tst_spell_engine.cpp)
