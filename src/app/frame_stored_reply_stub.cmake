# Stand-in for the folder viewer's reply to a stored message; goes when that one is merged.
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame_stored_reply_stub.cpp
)
