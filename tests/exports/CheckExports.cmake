# cmake -DNM=nm -DLIBRARY=libHostPlatform.so -DEXPECTED=exports.txt [-DUPDATE=ON] -P CheckExports.cmake
#
# The demangled names of what LIBRARY's dynamic symbol table defines must be the lines of
# EXPECTED; each export added or lost is named. A line "? NAME" may be there or not: the
# virtual table or type information of a class with no out-of-line virtual function to anchor
# it, which the compiler emits only where the optimisation level leaves a use of it. UPDATE=ON
# writes EXPECTED from the library instead (keeping its "? " lines), for review with the change
# that made it.
cmake_minimum_required(VERSION 3.24)

execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}: ${errors}")
endif()
get_filename_component(library_name ${LIBRARY} NAME)
get_filename_component(expected_name ${EXPECTED} NAME)

# "<address> <type> <name>"; what the sanitizers' instrumentation defines is theirs, not ours.
string(REPLACE "\n" ";" lines "${listing}")
set(actual)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ [A-Za-z] (.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "^__(asan|ubsan|lsan|odr_asan|sancov)")
      list(APPEND actual "${name}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES actual)
list(SORT actual)

set(expected)
set(optional)
if(EXISTS ${EXPECTED})
  file(STRINGS ${EXPECTED} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\? (.+)$")
      list(APPEND optional "${CMAKE_MATCH_1}")
    elseif(line)
      list(APPEND expected "${line}")
    endif()
  endforeach()
endif()

if(UPDATE)
  set(lines)
  foreach(name IN LISTS actual)
    if(NOT name IN_LIST optional)
      list(APPEND lines "${name}")
    endif()
  endforeach()
  foreach(name IN LISTS optional)
    list(APPEND lines "? ${name}")
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${EXPECTED} "${text}\n")
  list(LENGTH actual count)
  message(STATUS "${expected_name}: ${count} exports of ${library_name} written")
  return()
endif()

set(faults 0)
foreach(name IN LISTS actual)
  if(NOT name IN_LIST expected AND NOT name IN_LIST optional)
    message(NOTICE "${library_name}: exports ${name}, which ${expected_name} does not list")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
foreach(name IN LISTS expected)
  if(NOT name IN_LIST actual)
    message(NOTICE "${library_name}: no longer exports ${name}, which ${expected_name} lists")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} exports differ from ${EXPECTED} (rerun with -DUPDATE=ON to "
    "write the list, and review it)")
endif()
