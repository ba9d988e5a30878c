# Taglines: the catalogue, the tagline files and the tagline line (Qt::Core only).
list(APPEND RAVLEN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tagline_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tagline_format.cpp
)
# The sayings that ship with the program; copied into the program directory with the first catalogue.
configure_file(${CMAKE_CURRENT_LIST_DIR}/taglines/TAGLINES.RVL ${RAVLEN_DATA_DIR}/TAGLINES.RVL COPYONLY)
