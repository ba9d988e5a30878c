# The search dialogs.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/search_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_progress_dialog.cpp
)
