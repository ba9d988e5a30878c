list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/find_list_model.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/conf_choice_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/find_conf_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_draw_delegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_draw_list.cpp
)
