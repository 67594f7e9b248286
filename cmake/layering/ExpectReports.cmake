# What the layering fixtures' checks expect of a check run on a fixture with known faults: it
# fails (`status`), its `output` holds each of the lines given after the keyword LINES, and the
# number of matches of `count_regex` in it is exactly the number of those lines. `passed` says
# what the fixture holds, for the message when the check passes it.
function(expect_reports status output passed count_regex)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "LINES")
  if(status EQUAL 0)
    message(FATAL_ERROR "the check passed ${passed}:\n${output}")
  endif()
  foreach(line IN LISTS arg_LINES)
    string(FIND "${output}" "${line}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the check did not report\n  ${line}\nIt said:\n${output}")
    endif()
  endforeach()
  string(REGEX MATCHALL "${count_regex}" reported "${output}")
  list(LENGTH reported count)
  list(LENGTH arg_LINES wanted)
  if(NOT count EQUAL wanted)
    message(FATAL_ERROR "the check reported ${count} faults instead of ${wanted}:\n${output}")
  endif()
endfunction()
