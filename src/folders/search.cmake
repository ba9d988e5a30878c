# Message search: the terms, the scan and its result index, the remembered criteria (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/message_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_terms.cpp
)
