# The speller's dialogs and the check of the reply editor's text.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/editor_spell_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speller_dialogs.cpp
)
