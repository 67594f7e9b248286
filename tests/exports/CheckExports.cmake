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

include(${CMAKE_CURRENT_LIST_DIR}/ReviewedList.cmake)
set(lines)
if(EXISTS ${EXPECTED})
  file(STRINGS ${EXPECTED} lines)
endif()
reviewed_list_read("${lines}" expected optional)

if(UPDATE)
  reviewed_list_text("${actual}" "${optional}" text)
  file(WRITE ${EXPECTED} "${text}\n")
  list(LENGTH actual count)
  message(STATUS "${expected_name}: ${count} exports of ${library_name} written")
  return()
endif()

reviewed_list_compare("${actual}" "${expected}" "${optional}" "${library_name}" exports
  "${expected_name}" "${EXPECTED}")
