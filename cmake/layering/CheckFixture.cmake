# The include check run on a fixture module with three includes out of bounds: it must fail
# and name exactly those three lines.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DMODULE_DIR=${CMAKE_CURRENT_LIST_DIR}/fixture
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckModuleIncludes.cmake
  RESULT_VARIABLE status ERROR_VARIABLE output)
include(${CMAKE_CURRENT_LIST_DIR}/ExpectReports.cmake)
expect_reports("${status}" "${output}" "a module that includes outside its folders"
  "includes [^:]+:"
  LINES
  "src/NUVOutside.cpp:5: includes dlfcn.h: only src/, LocalGenerated/, host/ and the standard library may be included here"
  "src/NUVOutside.cpp:10: includes HostPlatform/testing/NUVTestPlatform.h: only src/, LocalGenerated/, host/ and the standard library may be included here"
  "host/NUVDeclared.h:3: includes NUVOutside.h: only host/ and the standard library may be included here")
