# The nuvhost include check run, with nuvhost's own layer table, on a fixture tree with five
# faults: includes up, beside and back to the application, and a folder the table lacks. It must
# fail and name exactly those.
cmake_minimum_required(VERSION 3.20)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(layers ${root}/apps/nuvhost/Layers.cmake)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DAPP_DIR=${CMAKE_CURRENT_LIST_DIR}/nuvhost-fixture -DLAYERS=${layers}
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckNuvhostIncludes.cmake
  RESULT_VARIABLE status ERROR_VARIABLE output)
include(${CMAKE_CURRENT_LIST_DIR}/ExpectReports.cmake)
expect_reports("${status}" "${output}" "includes against the layers"
  "(includes [^:]+|is not in the layer table)"
  LINES
  "dialog/Ask.h:3: includes window/Frame.h: window/ is not below dialog/ in the layer table, dialog/ may include only dialog/, session/, core/, model/"
  "model/Scene.cpp:5: includes ../HostApplication.h: app/ is not below model/ in the layer table, model/ may include only model/"
  "session/Log.cpp:4: includes terminal/Keys.h: terminal/ is not below session/ in the layer table, session/ may include only session/, core/, model/"
  "terminal/Keys.h:5: includes record/Run.h: record/ is not below terminal/ in the layer table, terminal/ may include only terminal/, player/, encode/, session/, render/, core/, model/"
  "gadget/Thing.h: gadget/ is not in the layer table ${layers}: give it a line there")
