# The HEADERS.DAT a reply packet carries: full fields and originals of the replies.
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/rep_headers_dat.cpp
)
