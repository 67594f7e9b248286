# A reviewed list of symbol names, as exports.txt and hosting.md keep them: one name a line, a
# line "? NAME" for a name that may be there or not (a virtual table or type information that
# the compiler emits only where the optimisation leaves a use of it). Included by the checks
# that hold a library's symbols to such a list.

# Splits `lines` (a list of the file's lines) into the names that must be there and the
# optional ones; Markdown fences and empty lines are not names.
function(reviewed_list_read lines expected_out optional_out)
  set(expected)
  set(optional)
  foreach(line IN LISTS lines)
    if(line MATCHES "^```")
      continue()
    elseif(line MATCHES "^\\? (.+)$")
      list(APPEND optional "${CMAKE_MATCH_1}")
    elseif(line)
      list(APPEND expected "${line}")
    endif()
  endforeach()
  set(${expected_out} "${expected}" PARENT_SCOPE)
  set(${optional_out} "${optional}" PARENT_SCOPE)
endfunction()

# The list's text for `actual`, the optional lines kept (at its end), for -DUPDATE=ON.
function(reviewed_list_text actual optional out)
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
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Names each difference between `actual` and the list (SUBJECT exports NAME, which LIST does
# not list; SUBJECT no longer exports NAME, which LIST lists) and fails when there is one.
# VERB: "exports" or "imports"; FILE: the list's path, named in the last line.
function(reviewed_list_compare actual expected optional subject verb list_name file)
  set(faults 0)
  foreach(name IN LISTS actual)
    if(NOT name IN_LIST expected AND NOT name IN_LIST optional)
      message(NOTICE "${subject}: ${verb} ${name}, which ${list_name} does not list")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  foreach(name IN LISTS expected)
    if(NOT name IN_LIST actual)
      message(NOTICE "${subject}: no longer ${verb} ${name}, which ${list_name} lists")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  if(faults GREATER 0)
    string(REGEX REPLACE "s$" "" noun "${verb}")
    message(FATAL_ERROR "${faults} ${noun}s differ from ${file} (rerun with -DUPDATE=ON to "
      "write the list, and review it)")
  endif()
endfunction()
