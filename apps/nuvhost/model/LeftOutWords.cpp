/*
 * Words the messages about vertices left out of a model: a warning with their number, an error
 * when nothing remains, and the joining of several warnings into one line.
 */
#include "model/LeftOutWords.h"

namespace nuvhost::model {

std::string LeftOutWords::Warning(std::size_t count) {
  if (count == 0) return "";
  return "left out " + std::to_string(count) +
         (count == 1 ? " vertex that is not finite or lies"
                     : " vertices that are not finite or lie") +
         " beyond 1e30, with the triangles, lines and points that use " +
         (count == 1 ? "it" : "them");
}

std::string LeftOutWords::NothingToShow(const std::string& path, std::size_t leftOut) {
  if (leftOut == 0) return path + ": the model has nothing to show (no triangles, lines or points)";
  return path + ": the model has nothing to show (what is left once its " +
         std::to_string(leftOut) + (leftOut == 1 ? " vertex" : " vertices") +
         " not finite or beyond 1e30 are left out has no triangles, lines or points)";
}

void LeftOutWords::Add(std::string* warning, const std::string& path, const std::string& text) {
  // A null warning means the caller wants none. Only the first text is prefixed with the path: "a"
  // then "b" for m.obj gives "m.obj: a; b".
  if (warning == nullptr || text.empty()) return;
  *warning += warning->empty() ? path + ": " + text : "; " + text;
}

}  // namespace nuvhost::model
