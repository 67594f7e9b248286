#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encode/PaletteQuantiser.h"

struct GifFileType;

namespace nuvhost::encode {

// Turns one RGBA frame into the bytes it takes in an animated GIF: its graphics control block,
// its image descriptor with its own palette, and its LZW-coded pixels. A frame's bytes depend on
// nothing but the frame, its delay and whether alpha is kept, so frames can be encoded on any
// thread, in any order, by as many encoders as there are threads, and written in order after.
// One encoder is used by one thread at a time; its buffers are kept between frames.
class GifFrameEncoder {
 public:
  GifFrameEncoder(int width, int height, bool keepAlpha);
  ~GifFrameEncoder();
  GifFrameEncoder(const GifFrameEncoder&) = delete;
  GifFrameEncoder& operator=(const GifFrameEncoder&) = delete;

  // rgba: width * height * 4 bytes; delayCs: the frame's delay in centiseconds, 0 to 65535.
  // Replaces bytes with the frame's; false with error (giflib's reason, no path) on failure.
  bool Encode(std::span<const std::uint8_t> rgba, int delayCs, std::vector<std::uint8_t>& bytes,
              std::string& error);

  // giflib's words for an error code.
  static std::string ErrorText(int code);

 private:
  static int Collect(GifFileType* gif, const unsigned char* bytes, int length);

  int width_;
  int height_;
  bool keepAlpha_;
  void* gif_ = nullptr;    // giflib's coder, whose output goes to sink_
  std::string openError_;  // why gif_ could not be made
  std::vector<std::uint8_t>* sink_ = nullptr;
  PaletteQuantiser quantiser_;
  std::vector<std::uint8_t> palette_;
  std::vector<std::uint8_t> indices_;
};

}  // namespace nuvhost::encode
