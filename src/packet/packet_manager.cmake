# The packet manager: the packet list, BBSIDS.RVL and renaming (core); its dialogs (window library).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/packet_list.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/directory_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packet_list_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packet_manager_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packet_options_dialog.cpp
)
