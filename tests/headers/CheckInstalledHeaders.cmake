# cmake -DBUILD_DIR=... -DWORK=... -DCXX=c++ -P CheckInstalledHeaders.cmake
#
# Installs BUILD_DIR into WORK/prefix and compiles every installed header alone, in a one-line
# translation unit, with the include folders that the package gives a host (and its warnings as
# errors). A header may include the package's headers and the standard library only: a file it
# reaches that neither the prefix nor the standard headers hold is named.
cmake_minimum_required(VERSION 3.24)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/units)
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  OUTPUT_FILE ${WORK}/install.log ERROR_FILE ${WORK}/install.log RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed (see ${WORK}/install.log)")
endif()
set(include_root ${prefix}/include/NUVRbaTurntable)
set(flags -std=c++20 -Wall -Wextra -Werror -I${include_root} -I${include_root}/host)

# The files a translation unit that holds every standard header reaches.
function(dependencies source out)
  execute_process(COMMAND ${CXX} ${flags} -M ${source}
    OUTPUT_VARIABLE rules ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(${out} "FAILED;${errors}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "\\\\\n" " " rules "${rules}")
  string(REGEX REPLACE "^[^:]*:" "" rules "${rules}")
  string(REGEX REPLACE "[ \n]+" ";" rules "${rules}")
  set(files)
  foreach(file IN LISTS rules)
    if(file)
      file(REAL_PATH ${file} file)
      list(APPEND files ${file})
    endif()
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution filesystem format forward_list fstream functional future initializer_list
  iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
  mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
  semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
  string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)
set(text "")
foreach(header IN LISTS standard_headers)
  string(APPEND text "#if __has_include(<${header}>)\n#include <${header}>\n#endif\n")
endforeach()
file(WRITE ${WORK}/units/standard.cpp "${text}")
dependencies(${WORK}/units/standard.cpp standard_files)
if("${standard_files}" MATCHES "^FAILED;")
  message(FATAL_ERROR "${CXX} cannot read the standard headers: ${standard_files}")
endif()

file(GLOB_RECURSE headers RELATIVE ${include_root} ${include_root}/*.h)
list(LENGTH headers count)
if(count EQUAL 0)
  message(FATAL_ERROR "${prefix} holds no header under include/NUVRbaTurntable")
endif()
set(faults 0)
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER ${header} unit)
  set(unit ${WORK}/units/${unit}.cpp)
  file(WRITE ${unit} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} ${flags} -fsyntax-only ${unit}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REGEX MATCH "[^\n]*error[^\n]*" first "${output}")
    message(NOTICE "include/NUVRbaTurntable/${header}: does not compile alone: ${first}")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  dependencies(${unit} files)
  foreach(file IN LISTS files)
    if(NOT file STREQUAL unit AND NOT file MATCHES "^${prefix}/" AND NOT file IN_LIST standard_files)
      message(NOTICE "include/NUVRbaTurntable/${header}: includes ${file}, which is neither the package's nor the standard library's")
      math(EXPR faults "${faults} + 1")
      break()
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} of the ${count} installed headers fail (see above)")
endif()
message(STATUS "${count} installed headers compile alone")
