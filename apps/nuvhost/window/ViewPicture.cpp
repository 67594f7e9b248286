/*
 * Encodes raw RGB rows as a PNG in memory with libpng's simplified API and only then opens the
 * output file, so an encoding failure never touches the path.
 */
#include "window/ViewPicture.h"

#include <png.h>

#include <cstdint>
#include <vector>

#include "encode/OutputFile.h"

namespace nuvhost {

bool ViewPicture::Save(int width, int height, std::span<const std::uint8_t> rgb,
                       const std::string& path, std::string& reason) {
  // The size must match exactly, as libpng reads by width and height alone: 4 x 2 needs 24 bytes.
  // An empty buffer is refused here too.
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    reason = path + ": the view could not be read";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The GL's rows run bottom first: a negative stride writes them top first.
  const png_int_32 stride = -static_cast<png_int_32>(width * 3);
  // With no buffer given, the first call only works out the size; the second encodes and sets size
  // to the bytes written.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), stride, nullptr)) {
    reason = path + ": " + image.message;
    return false;
  }
  std::vector<std::uint8_t> encoded(size);
  if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), stride, nullptr)) {
    reason = path + ": " + image.message;
    return false;
  }
  encode::OutputFile out;
  if (!out.Open(path) || !out.Write(encoded.data(), size) || !out.Commit()) {
    reason = out.Error();
    return false;
  }
  return true;
}

}  // namespace nuvhost
