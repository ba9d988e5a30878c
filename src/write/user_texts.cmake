# List files, user text records and their macros (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/list_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_text_macros.cpp
)
