# cmake -DNM=nm -DREADELF=readelf -DMODULE=libNUVRbaTurntable.so -DPLATFORM=libHostPlatform.so
#       -DHOST_DIR=host -DDOC=docs/hosting.md [-DUPDATE=ON] -P CheckModuleImports.cmake
#
# What a platform of one's own must provide, as the module itself says it: the module needs the
# platform library by its SONAME, which DOC names; DOC names every friend class that HOST_DIR's
# declarations grant their private members to; and the demangled names of the module's
# undefined dynamic symbols that the platform library defines must be the lines of DOC's list
# (between its "module imports" markers); each one added or lost is named. A line "? NAME" may
# be there or not (a virtual table or type information that the compiler emits only where the
# optimisation leaves a use). UPDATE=ON writes the list from the module instead, keeping its
# "? " lines, for review with the change that made it.
cmake_minimum_required(VERSION 3.24)

get_filename_component(module_name ${MODULE} NAME)
get_filename_component(doc_name ${DOC} NAME)
set(begin_marker "<!-- module imports: tests/exports writes this list -->")
set(end_marker "<!-- end of module imports -->")

function(dynamic_symbols out library which)
  execute_process(COMMAND ${NM} -D --${which}-only -C ${library}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${library}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(names)
  foreach(line IN LISTS lines)
    # "<address> <type> <name>", no address for an undefined one; a symbol version is no part
    # of the name.
    if(line MATCHES "^[0-9a-f]* *[A-Za-z] (.+)$")
      string(REGEX REPLACE "@.*$" "" name "${CMAKE_MATCH_1}")
      list(APPEND names "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(soname out library)
  execute_process(COMMAND ${READELF} -d ${library}
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} could not read ${library}: ${errors}")
  endif()
  set(${out} "${dynamic}" PARENT_SCOPE)
endfunction()

# The module must name the platform library by the SONAME that the platform carries.
soname(platform_dynamic ${PLATFORM})
if(NOT platform_dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
  message(FATAL_ERROR "${PLATFORM} has no SONAME")
endif()
set(platform_soname "${CMAKE_MATCH_1}")
soname(module_dynamic ${MODULE})
string(FIND "${module_dynamic}" "(NEEDED)             Shared library: [${platform_soname}]" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${module_name} does not need ${platform_soname}:\n${module_dynamic}")
endif()
file(READ ${DOC} doc)
string(FIND "${doc}" "`${platform_soname}`" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${doc_name} does not name the platform's SONAME `${platform_soname}`")
endif()

# The friends of host/: a platform reaches those classes' private members only from classes of
# these names.
file(GLOB headers ${HOST_DIR}/*.h)
set(friends)
foreach(header IN LISTS headers)
  file(STRINGS ${header} lines REGEX "friend class [A-Za-z_0-9]+;")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*friend class ([A-Za-z_0-9]+);.*" "\\1" friend "${line}")
    list(APPEND friends ${friend})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES friends)
if(NOT friends)
  message(FATAL_ERROR "${HOST_DIR} declares no friend class")
endif()
foreach(friend IN LISTS friends)
  string(FIND "${doc}" "`${friend}`" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${doc_name} does not name `${friend}`, a friend class of host/")
  endif()
endforeach()

dynamic_symbols(undefined ${MODULE} undefined)
dynamic_symbols(defined ${PLATFORM} defined)
set(actual)
foreach(name IN LISTS undefined)
  if(name IN_LIST defined)
    list(APPEND actual "${name}")
  endif()
endforeach()
list(SORT actual)

string(FIND "${doc}" "${begin_marker}" begin)
string(FIND "${doc}" "${end_marker}" end)
if(begin EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${doc_name} lacks the lines '${begin_marker}' and '${end_marker}'")
endif()
string(LENGTH "${begin_marker}" length)
math(EXPR first "${begin} + ${length}")
math(EXPR count "${end} - ${first}")
string(SUBSTRING "${doc}" ${first} ${count} block)
string(SUBSTRING "${doc}" 0 ${first} before)
string(SUBSTRING "${doc}" ${end} -1 after)
string(REPLACE "\n" ";" lines "${block}")
include(${CMAKE_CURRENT_LIST_DIR}/ReviewedList.cmake)
reviewed_list_read("${lines}" expected optional)

if(UPDATE)
  reviewed_list_text("${actual}" "${optional}" text)
  file(WRITE ${DOC} "${before}\n```text\n${text}\n```\n${after}")
  list(LENGTH actual count)
  message(STATUS "${doc_name}: ${count} imports of ${module_name} written")
  return()
endif()

reviewed_list_compare("${actual}" "${expected}" "${optional}" "${module_name}" imports
  "${doc_name}" "${DOC}")
