# The reply editor, its header dialog and the address entry dialog.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/address_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/header_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_window.cpp
)
