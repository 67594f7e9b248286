# Fails when a source of the module includes anything but its own folders (src/, LocalGenerated/,
# host/) and the standard library: cmake -DMODULE_DIR=<module folder> -P CheckModuleIncludes.cmake
# host/ itself may include host/ and the standard library only. Each offending line is reported
# as FILE:LINE: includes NAME.
if(NOT MODULE_DIR)
  message(FATAL_ERROR "CheckModuleIncludes: MODULE_DIR is not set")
endif()

# The headers of the C++20 standard library, with the C library's under their C++ names.
set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception execution expected filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
  string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype)

set(own_folders src LocalGenerated host)
set(failures 0)
foreach(folder IN LISTS own_folders)
  if(NOT IS_DIRECTORY ${MODULE_DIR}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources ${MODULE_DIR}/${folder}/*.h ${MODULE_DIR}/${folder}/*.cpp)
  # host/ sees host/ only; the module's own folders see each other and host/.
  if(folder STREQUAL "host")
    set(allowed_folders host)
  else()
    set(allowed_folders ${own_folders})
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(kind "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      set(found FALSE)
      if(kind STREQUAL "<")
        list(FIND standard_headers "${name}" index)
        if(index GREATER -1)
          set(found TRUE)
        endif()
      elseif(NOT name MATCHES "\\.\\.")
        foreach(allowed IN LISTS allowed_folders)
          if(EXISTS ${MODULE_DIR}/${allowed}/${name})
            set(found TRUE)
          endif()
        endforeach()
      endif()
      if(NOT found)
        file(RELATIVE_PATH shown ${MODULE_DIR} ${source})
        string(REPLACE ";" "/, " shown_folders "${allowed_folders}/")
        message("${shown}:${number}: includes ${name}: only ${shown_folders} and the standard "
                "library may be included here")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) outside the module's own folders")
endif()
