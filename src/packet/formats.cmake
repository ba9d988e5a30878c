# QWK packet formats and the packet writer (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/control_dat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headers_dat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messages_dat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndx_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packet_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qwk_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_lines.cpp)
