list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_checks.cpp
)
list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/config_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/general_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filters_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replies_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonts_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sounds_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_notebook.cpp
)
