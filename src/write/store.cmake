# Storing written messages in the reply file (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/forward_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_message.cpp
)
