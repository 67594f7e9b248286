// Images from outside on any bytes: a model's texture as the decoder takes it (whole, or reduced
// to a side of 16), and a Radiance HDR file as the environment light. The first byte chooses
// (by its value modulo 3), the rest is the image. Whatever the bytes, a texture is refused with
// a reason or comes within its side with its pixels filling it; an environment is refused in one
// line naming the file or read.
// fuzz-links: nuvhost_render
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "model/TextureReader.h"
#include "render/EnvironmentMap.h"

namespace {

using nuvhost::model::Texture;
using nuvhost::model::TextureReader;
using nuvhost::render::EnvironmentMap;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "ImageFile: %s\n", what);
  std::abort();
}

const std::string& Path() {
  static nuvtestsupport::TempDir folder;
  static const std::string path = [] {
    Require(folder.Make("image-file-fuzz"), "no folder to write the input to");
    return folder.Path() + "/input.hdr";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  const int mode = data[0] % 3;
  ++data;
  --size;
  if (mode < 2) {
    const int side = mode == 0 ? Texture::kMaxSide : 16;
    std::string reason;
    const auto texture = TextureReader::Decode(data, size, reason, side);
    if (!texture) {
      Require(!reason.empty(), "a refusal without a reason");
      return 0;
    }
    Require(texture->width >= 1 && texture->height >= 1 && texture->width <= side &&
                texture->height <= side,
            "a texture beyond its side");
    Require(texture->rgba.size() == static_cast<std::size_t>(texture->width) * texture->height * 4,
            "a texture whose pixels do not fill it");
    return 0;
  }
  {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(out.good(), "cannot write the input");
  }
  std::string error;
  if (!EnvironmentMap::FromFile(Path(), error)) {
    Require(error.rfind(Path() + ": ", 0) == 0, "an error that does not name the file");
    Require(error.find('\n') == std::string::npos, "an error of more than one line");
  }
  return 0;
}
