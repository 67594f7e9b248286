// A model's texture on any bytes, as the decoder takes it: whole, or reduced to a side of 16 when
// the first byte is odd (the rest is the image). Whatever the bytes, a texture is refused with a
// reason or comes within its side with its pixels filling it.
// fuzz-links: nuvhost_model
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/TextureReader.h"

namespace {

using nuvhost::model::Texture;
using nuvhost::model::TextureReader;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "ImageFile: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  const int side = data[0] % 2 == 0 ? Texture::kMaxSide : 16;
  std::string reason;
  const auto texture = TextureReader::Decode(data + 1, size - 1, reason, side);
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
