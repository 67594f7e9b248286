#pragma once

#include <string>
#include <vector>

namespace nuvhost {

// The names of the outputs of many models recorded into one folder. A name is the stem of the
// model's file name (a/x.obj: x), never a path: the folders before it, its leading dots (which
// would hide the output: .obj, .x.stl: obj, x) and the last extension go, a stem left empty
// becomes "model", and control characters become '_'. A name
// met again - in any case, for folders that do not tell X from x - takes -2, -3, ... in the
// order given (a/x.obj, b/x.stl: x, x-2), so that no model overwrites another.
class BatchNames {
 public:
  static std::vector<std::string> Of(const std::vector<std::string>& models);
  // Longest stem kept, in bytes, leaving room in a file name for the suffix and extension.
  static constexpr std::size_t kMaxStem = 200;
};

}  // namespace nuvhost
