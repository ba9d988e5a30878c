# Message text as coloured display lines (core) and the window that draws them.
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/display_lines.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/color_read_wnd.cpp
)
