# Attachments (core): the table of attached files and their placing.
# Printing: the page setup and its rules (core), and the print job with its dialogs.
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/attachment_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attachment_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attachment_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attachment_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/header_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_setup.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/attachment_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/copy_attachment_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_job.cpp
)
