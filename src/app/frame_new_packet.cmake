# The frame's new-packet, re-open and pointer-file commands, and the packet a folder reply needs.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame_new_packet.cpp
)
