list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame_packet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_status_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdi_child.cpp
)
