# Toolbar resources: the four "ToolBarData" resources are built from toolbars.txt at build time and
# served from ":/res/ToolBarData/<name>"; the button pictures are committed PNGs in toolbar.qrc.
set(RAVLEN_TOOLBAR_NAMES Toolbar_1 Toolbar_2 MonoToolbar DazuroToolbar)
set(RAVLEN_TOOLBAR_GEN_DIR ${CMAKE_CURRENT_BINARY_DIR}/res)
set(RAVLEN_TOOLBAR_DATA_FILES)
set(RAVLEN_TOOLBAR_QRC_TEXT "<RCC>\n  <qresource prefix=\"/res\">\n")
foreach(toolbar_name ${RAVLEN_TOOLBAR_NAMES})
  list(APPEND RAVLEN_TOOLBAR_DATA_FILES ${RAVLEN_TOOLBAR_GEN_DIR}/ToolBarData/${toolbar_name})
  string(APPEND RAVLEN_TOOLBAR_QRC_TEXT "    <file>ToolBarData/${toolbar_name}</file>\n")
endforeach()
string(APPEND RAVLEN_TOOLBAR_QRC_TEXT "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${RAVLEN_TOOLBAR_GEN_DIR}/toolbar_data.qrc CONTENT "${RAVLEN_TOOLBAR_QRC_TEXT}")

add_custom_command(OUTPUT ${RAVLEN_TOOLBAR_DATA_FILES}
  COMMAND mktoolbar ${CMAKE_CURRENT_LIST_DIR}/toolbars.txt ${RAVLEN_TOOLBAR_GEN_DIR}/ToolBarData
          ${RAVLEN_TOOLBAR_NAMES}
  DEPENDS mktoolbar ${CMAKE_CURRENT_LIST_DIR}/toolbars.txt
  COMMENT "Building the toolbar resources"
  VERBATIM)

list(APPEND RAVLEN_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/toolbar.qrc
  ${CMAKE_CURRENT_LIST_DIR}/toolbar_resources.cpp
  ${RAVLEN_TOOLBAR_GEN_DIR}/toolbar_data.qrc
  ${RAVLEN_TOOLBAR_DATA_FILES}
)
