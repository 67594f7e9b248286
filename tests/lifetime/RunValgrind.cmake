# Runs nuvhost under valgrind's memory checker: any invalid access, use of an undefined value,
# or definitely or indirectly lost block fails the test. With SCRIPT, one session script, which
# must run to its end; without, a short record run, which must write its GIF. Without valgrind
# the test is skipped.
#   -DNUVHOST=... [-DSCRIPT=...] -DWORK=<scratch folder> -DVALGRIND=<valgrind, or empty>
#   -DSUPPRESSIONS=<suppression file, or empty>
if(NOT VALGRIND OR NOT EXISTS "${VALGRIND}")
  unset(VALGRIND)
  unset(VALGRIND CACHE)
  find_program(VALGRIND valgrind)
endif()
if(NOT VALGRIND)
  message("SKIPPED: valgrind is not installed (scripts/setup installs it)")
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/settings)
foreach(var NUV_MODULE_PATH NUV_SETTINGS_DIR NUV_RESOURCE_PATH LANGUAGE LC_ALL LC_MESSAGES)
  unset(ENV{${var}})
endforeach()
set(ENV{LANG} C)

set(suppression_args "")
if(SUPPRESSIONS)
  set(suppression_args --suppressions=${SUPPRESSIONS})
endif()
if(SCRIPT)
  set(run script ${SCRIPT} --log ${WORK}/log.jsonl)
  set(what ${SCRIPT})
else()
  set(run record -o ${WORK}/turn.gif --duration 1 --size 32x24)
  set(what "nuvhost record")
endif()
execute_process(
  COMMAND ${VALGRIND} --tool=memcheck --error-exitcode=1 --leak-check=full
    --errors-for-leak-kinds=definite,indirect --track-origins=yes ${suppression_args}
    --log-file=${WORK}/valgrind.txt
    ${NUVHOST} ${run} --settings-dir ${WORK}/settings
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

file(READ ${WORK}/valgrind.txt report)
set(failures "")
if(NOT rc STREQUAL "0")
  string(APPEND failures "exit status ${rc}\n")
endif()
if(NOT report MATCHES "ERROR SUMMARY: 0 errors")
  string(APPEND failures "valgrind found errors\n")
endif()
if(NOT err STREQUAL "")
  string(APPEND failures "standard error:\n${err}\n")
endif()
if(NOT SCRIPT)
  if(NOT EXISTS ${WORK}/turn.gif)
    string(APPEND failures "no GIF was written\n")
  endif()
else()
  # The script went through the whole product: the turn played in both senses, the panel
  # opened and closed, the settings were saved, and no line failed.
  if(EXISTS ${WORK}/log.jsonl)
    file(READ ${WORK}/log.jsonl log)
  else()
    set(log "")
  endif()
  foreach(expected "\"state\":3" "\"state\":1" "\"panel\":{\"event\":\"opened\""
                   "\"panel\":{\"event\":\"closed\"" "\"saved\":" "\"dispatch\":\"VIEWER_DESTROYED\"")
    string(FIND "${log}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "the session log has no ${expected}\n")
    endif()
  endforeach()
  foreach(unexpected "\"error\":" "\"check\":")
    string(FIND "${log}" "${unexpected}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "the session log has ${unexpected}\n")
    endif()
  endforeach()
endif()
if(failures)
  message(FATAL_ERROR "${what}:\n${failures}\nvalgrind's report (${WORK}/valgrind.txt):\n${report}")
endif()
