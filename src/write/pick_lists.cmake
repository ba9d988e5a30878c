# The pick-list editors, the address book and the user text dialogs.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pick_list_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_text_dialogs.cpp
)
