#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace nuvhost::model {

// Finds the image file a model names for a texture. Files made on another machine name them in
// its ways: with backslashes, in another case, by a path that held there only, or as a file://
// URI with percent-escapes. Each is looked up as written (relative to the model's folder unless
// absolute), then with `\` read as `/`, then matching each part of the path regardless of case,
// then by its file name alone in the model's folder. Nothing else is searched: only the folders
// the path itself goes through, and the model's own.
class TexturePath {
 public:
  // The regular file found for `written`, or nothing.
  static std::optional<std::filesystem::path> Find(const std::string& written,
                                                   const std::filesystem::path& modelFolder);
};

}  // namespace nuvhost::model
