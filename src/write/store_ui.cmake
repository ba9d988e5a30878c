# The carbon-copy dialog of the reply editor.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/carbon_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forward_dialog.cpp
)
