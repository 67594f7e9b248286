#include "model/TextureReader.h"

#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "model/MipmapChain.h"
#include "model/ModelLoader.h"

namespace nuvhost::model {

namespace {

std::optional<Texture> Take(stbi_uc* pixels, int width, int height, int maxSide,
                            std::string& reason) {
  if (pixels == nullptr) {
    // The decoder gives an empty reason for some damaged data (a cut-short PNG's pixels).
    const char* why = stbi_failure_reason();
    reason = why != nullptr && *why != '\0' ? why : "a damaged image";
    return std::nullopt;
  }
  if (width > maxSide || height > maxSide) {
    // Turned in place, then reduced from the decoder's own pixels.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<stbi_uc> spare(row);
    for (int y = 0; y < height / 2; ++y) {
      stbi_uc* top = pixels + static_cast<std::size_t>(y) * row;
      stbi_uc* bottom = pixels + static_cast<std::size_t>(height - 1 - y) * row;
      std::memcpy(spare.data(), top, row);
      std::memcpy(top, bottom, row);
      std::memcpy(bottom, spare.data(), row);
    }
    Texture fitted = MipmapChain::Fit(pixels, width, height, maxSide);
    stbi_image_free(pixels);
    return fitted;
  }
  Texture texture;
  texture.width = width;
  texture.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  texture.rgba.resize(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(texture.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row,
                pixels + static_cast<std::size_t>(y) * row, row);
  }
  stbi_image_free(pixels);
  return texture;
}

// The decoder's PNM reading takes a file cut short as whole: it gives pixels it never read, or
// reads past the data (16-bit). Whether a binary PNM's pixels are all there, its header read as
// the decoder reads it (a byte after the largest value, then the pixels).
bool PnmCutShort(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return false;
  const std::uint64_t channels = data[1] == '6' ? 3 : 1;
  std::size_t at = 2;
  const auto end = [&] { return at >= size; };
  const auto next = [&]() -> int { return end() ? 0 : data[at++]; };
  int c = next();
  const auto skip = [&] {
    for (;;) {
      while (!end() && std::isspace(c)) c = next();
      if (end() || c != '#') break;
      while (!end() && c != '\n' && c != '\r') c = next();
    }
  };
  const auto number = [&] {
    std::uint64_t value = 0;
    while (!end() && std::isdigit(c)) {
      value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 1U << 30);
      c = next();
    }
    return value;
  };
  skip();
  const std::uint64_t width = number();
  skip();
  const std::uint64_t height = number();
  skip();
  const std::uint64_t most = number();
  const std::uint64_t bytes = width * height * channels * (most > 255 ? 2 : 1);
  return size - at < bytes;
}

}  // namespace

std::optional<Texture> TextureReader::Decode(const std::uint8_t* data, std::size_t size,
                                             std::string& reason, int maxSide) {
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
    reason = "no image data";
    return std::nullopt;
  }
  if (PnmCutShort(data, size)) {
    reason = "a PNM image cut short";
    return std::nullopt;
  }
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  // Its size first, so that a huge image is refused before its pixels take the memory.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
    const char* why = stbi_failure_reason();
    reason = why != nullptr && *why != '\0' ? why : "not an image";
    return std::nullopt;
  }
  if (width < 1 || height < 1 || width > Texture::kMaxSide || height > Texture::kMaxSide) {
    reason = "the image is " + std::to_string(width) + "x" + std::to_string(height) + ", beyond " +
             std::to_string(Texture::kMaxSide) + " pixels a side";
    return std::nullopt;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  return Take(pixels, width, height, maxSide, reason);
}

std::optional<Texture> TextureReader::Read(const std::string& path, std::string& reason,
                                           int maxSide) {
  std::string error;
  if (!ModelLoader::CheckFile(path, error)) {
    // The loader's words without the path, which the caller names.
    reason = error.substr(std::min(error.size(), path.size() + 2));
    return std::nullopt;
  }
  // The decoder takes at most 2 GiB: a larger file is refused before it is read into memory.
  std::error_code sized;
  if (std::filesystem::file_size(path, sized) > static_cast<std::uintmax_t>(INT32_MAX) && !sized) {
    reason = "larger than 2 GiB";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    reason = "cannot read the file";
    return std::nullopt;
  }
  return Decode(bytes.data(), bytes.size(), reason, maxSide);
}

Texture TextureReader::FromBgra(const std::uint8_t* bgra, int width, int height) {
  Texture texture;
  texture.width = width;
  texture.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  texture.rgba.resize(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = bgra + static_cast<std::size_t>(y) * row;
    std::uint8_t* to = texture.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
    for (std::size_t x = 0; x < row; x += 4) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
      to[x + 3] = from[x + 3];
    }
  }
  return texture;
}

}  // namespace nuvhost::model
