# The folder database: its three files, their operations and the crash-safe writes (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/auto_save_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_file_writer.cpp
)
