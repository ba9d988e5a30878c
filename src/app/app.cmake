list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/about_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_packet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_stored_reply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_status_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdi_child.cpp
)

# The About dialog's credits sound ships with the program.
configure_file(${CMAKE_SOURCE_DIR}/src/res/sounds/Vodev.dlc ${RAVLEN_DATA_DIR}/Vodev.dlc COPYONLY)
