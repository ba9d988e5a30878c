# Empty packets from remembered BBSes, re-opened reply packets, pointer-file copies (core); their dialogs.
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/new_packet.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bbs_list_dialogs.cpp
)
