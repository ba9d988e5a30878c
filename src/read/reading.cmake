# Skip lists and the reading order of a reader (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/skip_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reading_order.cpp
)
list(APPEND RAVLEN_UI_SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_window_order.cpp)
list(APPEND RAVLEN_UI_SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_window_folders.cpp)
