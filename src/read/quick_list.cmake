# The quick message list: its line layout and the tagged index (core), and its window.
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/msg_list_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tagged_index.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/msg_list_window.cpp
)
