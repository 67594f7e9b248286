#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nuvhost {

// Splits one line of a session script into words. Words are separated by spaces or tabs; '#'
// outside a quoted word starts a comment that runs to the end of the line; a word in double
// quotes may hold spaces and '#', and inside it \" stands for a quote and \\ for a backslash.
// A quoted word stands alone: it cannot be glued to other text.
class ScriptTokenizer {
 public:
  struct Result {
    std::vector<std::string> words;  // empty for a blank or comment line
    std::string error;               // empty when the line is well formed
  };

  static Result Split(std::string_view line);
};

}  // namespace nuvhost
