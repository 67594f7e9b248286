#pragma once

#include <cstddef>
#include <string>

namespace nuvhost::model {

// What the readers say of the vertices they leave out (see BoundsCentre::Takes), in the same
// words whatever the format.
class LeftOutWords {
 public:
  // What a warning says of `count` vertices left out, or empty for none.
  static std::string Warning(std::size_t count);
  // The error of a model with nothing to show, and why, once `leftOut` vertices went.
  static std::string NothingToShow(const std::string& path, std::size_t leftOut);
  // Adds text to the one line of warning that names the file.
  static void Add(std::string* warning, const std::string& path, const std::string& text);
};

}  // namespace nuvhost::model
