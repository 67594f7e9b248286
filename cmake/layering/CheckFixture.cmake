# The include check run on a fixture module with three includes out of bounds: it must fail
# and name exactly those three lines.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DMODULE_DIR=${CMAKE_CURRENT_LIST_DIR}/fixture
          -P ${CMAKE_CURRENT_LIST_DIR}/CheckModuleIncludes.cmake
  RESULT_VARIABLE status ERROR_VARIABLE output)
set(expected
  "src/NUVOutside.cpp:5: includes dlfcn.h: only src/, LocalGenerated/, host/ and the standard library may be included here"
  "src/NUVOutside.cpp:10: includes HostPlatform/testing/NUVTestPlatform.h: only src/, LocalGenerated/, host/ and the standard library may be included here"
  "host/NUVDeclared.h:3: includes NUVOutside.h: only host/ and the standard library may be included here")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a module that includes outside its folders:\n${output}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report\n  ${line}\nIt said:\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "includes [^:]+:" reported "${output}")
list(LENGTH reported count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "the check reported ${count} includes instead of 3:\n${output}")
endif()
