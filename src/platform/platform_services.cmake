list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/code_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prompt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_and_wait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_player.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/message_box_prompter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_effect_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_program.cpp
)
