# The spelling library over Hunspell (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/spell_engine.cpp
)
