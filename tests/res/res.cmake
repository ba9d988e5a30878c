ravlen_test(NAME tst_resources SOURCES ${RAVLEN_TEST_DIR}/tst_resources.cpp)
target_compile_definitions(tst_resources PRIVATE RAVLEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}/src")
ravlen_test(NAME tst_resource_ui SOURCES ${RAVLEN_TEST_DIR}/tst_resource_ui.cpp UI)
target_compile_definitions(tst_resource_ui PRIVATE RAVLEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}/src")
