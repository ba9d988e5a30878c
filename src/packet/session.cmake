# Opening and closing a packet: the conference table, index building, the reply file (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bbs_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conf_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packet_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_writer.cpp
)
