# The spelling dialogs' templates.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/spelling_dialogs.qrc
)
