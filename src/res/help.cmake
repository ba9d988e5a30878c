# The help pages ship in the data directory, where the program opens them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/help/ravlen.html ${RAVLEN_DATA_DIR}/help/ravlen.html COPYONLY)
