# Message access, message lists and read marks (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/jump_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_marks.cpp
)
