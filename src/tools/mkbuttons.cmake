# Draws the toolbar button pictures; run by hand when they change (the PNGs are committed).
add_executable(mkbuttons EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/mkbuttons.cpp)
target_link_libraries(mkbuttons PRIVATE Qt6::Gui)
set_target_properties(mkbuttons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/build-tools)
