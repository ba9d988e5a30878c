# The reply editor's rules without windows (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/attach_placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/header_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quoting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_files.cpp
)
