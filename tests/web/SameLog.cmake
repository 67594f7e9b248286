# Runs one session script through nuvhost and through nuvhost.js, each with a fresh settings
# folder of the same name, and fails unless their exit statuses, standard error and logs are the
# same byte for byte: cmake -DNUVHOST=<nuvhost> -DNUVHOST_JS=<nuvhost.js> -DNODE=<node>
# -DSCRIPT=<file.nuv> -DWORK=<scratch folder> -P SameLog.cmake
foreach(run native web)
  file(REMOVE_RECURSE ${WORK}/settings)
  file(MAKE_DIRECTORY ${WORK}/settings)
  if(run STREQUAL native)
    set(program ${NUVHOST})
  else()
    set(program ${NODE} --no-experimental-fetch ${NUVHOST_JS})
  endif()
  execute_process(
    COMMAND ${program} script ${SCRIPT} --settings-dir ${WORK}/settings --log ${WORK}/${run}.jsonl
    RESULT_VARIABLE status_${run} ERROR_VARIABLE err_${run} OUTPUT_VARIABLE out_${run})
  file(READ ${WORK}/${run}.jsonl log_${run})
endforeach()
if(NOT status_native STREQUAL status_web OR NOT err_native STREQUAL err_web OR
   NOT out_native STREQUAL out_web)
  message(FATAL_ERROR "${SCRIPT}: nuvhost exit ${status_native}, stderr \"${err_native}\"; "
                      "nuvhost.js exit ${status_web}, stderr \"${err_web}\"")
endif()
if(NOT log_native STREQUAL log_web)
  execute_process(COMMAND diff -u ${WORK}/native.jsonl ${WORK}/web.jsonl OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${SCRIPT}: the logs differ:\n${difference}")
endif()
string(LENGTH "${log_native}" bytes)
message("${SCRIPT}: the same ${bytes} bytes of log, exit status ${status_native}")
