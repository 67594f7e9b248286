#pragma once

#include <cstdint>
#include <vector>

#include "model/Scene.h"

namespace nuvhost::model {

// The smaller images of a base-colour texture for the GL's mipmaps, averaged in linear light:
// the colour in images is sRGB-encoded, and averaging the codes themselves would darken every
// fine pattern seen from afar (black and white stripes would turn to a grey of code 128 rather
// than the 188 they look like). Alpha is averaged as it is.
class MipmapChain {
 public:
  // The levels below `texture` (level 0), largest first, down to 1 x 1: each one's sides half
  // the one's before, rounded down, and at least 1, as the GL sizes them. None for a 1 x 1
  // texture.
  static std::vector<Texture> Below(const Texture& texture);
  // One level down: each pixel the mean of the two by two (fewer at a side of 1) it covers, an
  // odd side's last row or column taking the one left over too.
  static Texture Half(const Texture& level);

  // The texture no larger than maxSide either way, for an output that could not show more of
  // it: its sides in the image's proportion (rounded, at least 1) and each pixel the mean, in
  // linear light, of the area of the image it covers, the pixels cut at its edges counted by
  // how much of them it covers. The texture itself when it fits.
  static Texture Fit(Texture texture, int maxSide);
  // The same of RGBA pixels held elsewhere, width x height of them.
  static Texture Fit(const std::uint8_t* rgba, int width, int height, int maxSide);
};

}  // namespace nuvhost::model
