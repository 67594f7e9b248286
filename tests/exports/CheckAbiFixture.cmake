# cmake -DCXX=c++ -DABIDIFF=abidiff -DABIDW=abidw -DREADELF=readelf -DWORK=<scratch folder>
#       -DSUPPRESSIONS=HostPlatform/abi/suppressions.txt -P CheckAbiFixture.cmake
#
# CheckAbi.cmake against a library of its own (abi-fixture/Shape.cpp): a baseline written from
# the plain build; then an added function passes, a removed function and a changed layout fail
# with their line, and a removed function with a new SONAME passes.
cmake_minimum_required(VERSION 3.24)

set(check ${CMAKE_CURRENT_LIST_DIR}/CheckAbi.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(build_variant name soname)
  set(defines)
  foreach(macro IN LISTS ARGN)
    list(APPEND defines -DFIXTURE_${macro})
  endforeach()
  execute_process(COMMAND ${CXX} -g -O0 -shared -fPIC -fvisibility=hidden ${defines}
      -Wl,-soname,${soname} -o ${WORK}/${name}.so ${CMAKE_CURRENT_LIST_DIR}/abi-fixture/Shape.cpp
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the fixture ${name} does not build: ${errors}")
  endif()
endfunction()

function(run_check name out_status out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DABIDIFF=${ABIDIFF} -DABIDW=${ABIDW}
      -DREADELF=${READELF} -DLIBRARY=${WORK}/${name}.so -DBASELINE=${WORK}/shape.abi
      -DSUPPRESSIONS=${SUPPRESSIONS} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR} ${ARGN} -P ${check}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(${out_status} ${status} PARENT_SCOPE)
  set(${out_text} "${output}${errors}" PARENT_SCOPE)
endfunction()

build_variant(base libshape.so.1)
run_check(base status text -DUPDATE=ON)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/shape.abi)
  message(FATAL_ERROR "UPDATE=ON wrote no baseline: ${text}")
endif()
file(READ ${WORK}/shape.abi abi)
string(FIND "${abi}" "${CMAKE_CURRENT_LIST_DIR}/" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the baseline names the source folder ${CMAKE_CURRENT_LIST_DIR}")
endif()

# variant | SONAME | macros (',' between) | exit status 0 or not | text the output holds
set(cases
  "same|libshape.so.1||0|the ABI of shape.abi"
  "added|libshape.so.1|FUNCTION_ADDED|0|added functions and variables aside"
  "removed|libshape.so.1|FUNCTION_REMOVED|1| libshape.so.1 breaks the ABI of shape.abi without a new SONAME: 1 function removed (first: function int Diagonal(const Shape&))"
  "layout|libshape.so.1|LAYOUT_CHANGED|1| libshape.so.1 changes the ABI of shape.abi without a new SONAME: 1 function changed (first: function int Diagonal(const Shape&))"
  "next|libshape.so.2|FUNCTION_REMOVED,LAYOUT_CHANGED|0|libshape.so.2, the baseline libshape.so.1: a new release")
set(faults 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 soname)
  list(GET fields 2 macros)
  list(GET fields 3 expected_status)
  list(GET fields 4 expected_text)
  string(REPLACE "," ";" macros "${macros}")
  build_variant(${name} ${soname} ${macros})
  run_check(${name} status text)
  if(NOT status EQUAL 0)
    set(status 1)
  endif()
  string(FIND "${text}" "${expected_text}" at)
  if(NOT status EQUAL expected_status OR at EQUAL -1)
    message(NOTICE "${name}: exit ${status} (expected ${expected_status}), expected the text "
      "'${expected_text}' in:\n${text}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fixture cases of CheckAbi.cmake went wrong")
endif()
