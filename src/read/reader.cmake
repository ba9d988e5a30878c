# The reader window.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/read_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_window_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sort_menu.cpp
)
