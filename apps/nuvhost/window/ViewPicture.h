#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nuvhost {

// A PNG of the 3D view as it was drawn, without the UI over it: what Ctrl+S and Print save.
class ViewPicture {
 public:
  // Writes width x height pixels, RGB with the rows bottom first (as the GL reads them), to
  // `path`, whole or not at all; false with the reason (naming the file).
  static bool Save(int width, int height, std::span<const std::uint8_t> rgb,
                   const std::string& path, std::string& reason);
};

}  // namespace nuvhost
