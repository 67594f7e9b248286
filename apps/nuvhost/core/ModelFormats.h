#pragma once

#include <span>
#include <string>

namespace nuvhost {

// The model files the player opens by their names: the file chooser lists them, Page Up and
// Page Down go through them in a folder, and the desktop entry claims their media types.
class ModelFormats {
 public:
  struct Format {
    const char* extension;  // lower case, with its dot
    const char* mediaType;  // as the desktop's shared MIME database names it
    const char* name;       // as people call the format
  };

  static std::span<const Format> All();
  // Whether the file's name ends in one of the extensions, in any case.
  static bool IsModelName(const std::string& path);
  // The model file after (step 1) or before (step -1) `path` among those of its folder, in the
  // order of their names, going round at either end; empty when the folder holds no other one
  // (or cannot be read). `path` itself need not be there any more.
  static std::string Neighbour(const std::string& path, int step);
};

}  // namespace nuvhost
