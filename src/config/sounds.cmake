list(APPEND RAVLEN_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR} / sounds.cpp ${CMAKE_CURRENT_LIST_DIR} /
     config_checks.cpp)
