# The reader's rules without windows (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reader_core.cpp
)
