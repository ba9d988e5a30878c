# The terminal screen of DOS text files with ANSI sequences, the packet's text files, and the viewer window.
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ansi_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_files.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ansi_window.cpp
)
