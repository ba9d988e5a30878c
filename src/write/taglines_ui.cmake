# The tagline dialogs, the taglines page of the configuration notebook and the text dialog they share.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/get_string_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tagline_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/taglines_page.cpp
)
