# The conference list: its lines and the add and drop requests (core), and its window.
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/conf_list_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_message.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/conf_list_window.cpp
)
