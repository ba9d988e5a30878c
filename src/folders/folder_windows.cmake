# The folder manager and its dialogs.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/folder_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_view_dialog.cpp
)
