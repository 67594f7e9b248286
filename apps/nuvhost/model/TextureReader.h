#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Scene.h"

namespace nuvhost::model {

// Decodes the images models use for their surfaces' colour (PNG, JPEG, TGA, BMP and the other
// formats stb_image reads) into textures, rows turned bottom first for the GL.
class TextureReader {
 public:
  // The image held in memory (a texture embedded in a model file); nothing, with the reason,
  // for data that is no image it reads or an image larger than Texture::kMaxSide either way.
  // An image larger than maxSide either way comes reduced to it (MipmapChain::Fit), its full
  // size never copied.
  static std::optional<Texture> Decode(const std::uint8_t* data, std::size_t size,
                                       std::string& reason, int maxSide = Texture::kMaxSide);
  // The image in a regular file.
  static std::optional<Texture> Read(const std::string& path, std::string& reason,
                                     int maxSide = Texture::kMaxSide);
  // Pixels already decoded, as the importer gives some embedded textures: BGRA, top row first.
  static Texture FromBgra(const std::uint8_t* bgra, int width, int height);
};

}  // namespace nuvhost::model
