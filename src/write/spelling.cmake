# The speller and the check of a reply's text (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/speller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_reply.cpp
)
