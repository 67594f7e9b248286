# cmake -DABIDIFF=abidiff -DABIDW=abidw -DREADELF=readelf -DLIBRARY=libHostPlatform.so
#       -DBASELINE=HostPlatform/abi/libHostPlatform.abi -DSUPPRESSIONS=HostPlatform/abi/suppressions.txt
#       -DSOURCE_DIR=<source tree> [-DUPDATE=ON] -P CheckAbi.cmake
#
# The platform library's ABI against the reviewed baseline of its release (abidw's XML, kept in
# the repository). Functions and variables added are compatible and pass; any other difference
# (one removed, a changed signature, layout or virtual table) fails with one line naming it and
# abidiff's report above it, unless the SONAME moved on from the baseline's (a new release, free
# to break the old one). UPDATE=ON writes the baseline from LIBRARY instead, for review with the
# change that made it. The library needs its debug information (a Debug or RelWithDebInfo
# build); without it the check is skipped, saying so.
cmake_minimum_required(VERSION 3.24)

get_filename_component(library_name ${LIBRARY} NAME)
get_filename_component(baseline_name ${BASELINE} NAME)

execute_process(COMMAND ${READELF} -S -d ${LIBRARY}
  OUTPUT_VARIABLE elf RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${LIBRARY}: ${errors}")
endif()
if(NOT elf MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
  message(FATAL_ERROR "${library_name} has no SONAME")
endif()
set(soname "${CMAKE_MATCH_1}")
if(NOT elf MATCHES "\\.debug_info")
  message(STATUS "SKIPPED: ${library_name} has no debug information to read its types from "
    "(build with CMAKE_BUILD_TYPE RelWithDebInfo or Debug)")
  return()
endif()

if(UPDATE)
  execute_process(COMMAND ${ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs
      --type-id-style hash --suppressions ${SUPPRESSIONS} --out-file ${BASELINE}.new ${LIBRARY}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ABIDW} could not read ${LIBRARY}: ${errors}")
  endif()
  # The translation units' paths, relative to the source tree: the same baseline from any
  # checkout.
  file(READ ${BASELINE}.new abi)
  string(REPLACE "'${SOURCE_DIR}/" "'" abi "${abi}")
  file(WRITE ${BASELINE} "${abi}")
  file(REMOVE ${BASELINE}.new)
  message(STATUS "${baseline_name}: the ABI of ${soname} written; review `abidiff` of the old "
    "and the new file with the change")
  return()
endif()

file(STRINGS ${BASELINE} corpus LIMIT_COUNT 1 REGEX "<abi-corpus ")
if(NOT corpus MATCHES "soname='([^']+)'")
  message(FATAL_ERROR "${BASELINE} names no SONAME: it is not a baseline written by this check")
endif()
set(baseline_soname "${CMAKE_MATCH_1}")
if(NOT baseline_soname STREQUAL soname)
  message(STATUS "${library_name} is ${soname}, the baseline ${baseline_soname}: a new release "
    "may change the ABI; write its baseline with -DUPDATE=ON once it is released")
  return()
endif()

execute_process(COMMAND ${ABIDIFF} --no-added-syms --suppressions ${SUPPRESSIONS}
    ${BASELINE} ${LIBRARY}
  OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
if(status EQUAL 0)
  message(STATUS "${soname}: the ABI of ${baseline_name}, added functions and variables aside")
  return()
endif()
# abidiff's status is a bit field: 1 an error of its own, 2 a usage error, 4 an ABI change,
# 8 a change it knows to be incompatible.
if(NOT status MATCHES "^[0-9]+$" OR status LESS 4)
  message(FATAL_ERROR "${ABIDIFF} failed (${status}): ${errors}${report}")
endif()
message(NOTICE "${report}")
# The one line: what changed, by abidiff's own summary and the first names it gives.
set(what)
string(REGEX MATCHALL "[^\n]*(Removed|Changed)[^\n]*" summaries "${report}")
foreach(line IN LISTS summaries)
  if(line MATCHES "^(Functions|Variables) changes summary: ([0-9]+) Removed, ([0-9]+) Changed")
    set(removed ${CMAKE_MATCH_2})
    set(changed ${CMAKE_MATCH_3})
    string(TOLOWER "${CMAKE_MATCH_1}" kinds)
    string(REGEX REPLACE "s$" "" kind "${kinds}")
    foreach(change IN ITEMS removed changed)
      set(count ${${change}})
      if(count EQUAL 1)
        list(APPEND what "1 ${kind} ${change}")
      elseif(count GREATER 1)
        list(APPEND what "${count} ${kinds} ${change}")
      endif()
    endforeach()
  endif()
endforeach()
set(first)
if(report MATCHES "\n  \\[[DC]\\] '([^\n]+)'")
  set(first " (first: ${CMAKE_MATCH_1})")
elseif(report MATCHES "\n  '([^\n]+)'")
  set(first " (first: ${CMAKE_MATCH_1})")
endif()
if(NOT what)
  set(what "a change abidiff reports above")
endif()
list(JOIN what ", " what)
if(status GREATER_EQUAL 8)
  set(verdict "breaks")
else()
  set(verdict "changes")
endif()
# A leading space keeps CMake from wrapping the line.
message(FATAL_ERROR " ${soname} ${verdict} the ABI of ${baseline_name} without a new SONAME: "
  "${what}${first}; keep the interface, move to the next minor version, or after review "
  "rewrite the baseline with -DUPDATE=ON (docs/hosting.md)")
