# Fails when `ctest -N` in BUILD_DIR lists a test whose name holds a parameter's printed value
# ("GetParam() = ...", "N-byte object <...>") or ends in a bare case index ("/3"): such names
# come from a parameterised suite without a name generator, or registered without
# nuv_discover_tests.
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BUILD_DIR}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N in ${BUILD_DIR} failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "Test +#[0-9]+: " AND
     (line MATCHES "GetParam\\(\\)" OR line MATCHES "-byte object" OR line MATCHES "/[0-9]+$"))
    string(APPEND bad "\n${line}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "test names that are not stable:${bad}")
endif()
