#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/PaletteQuantiser.h"

namespace nuvhost::render {

// Writes an animated GIF that loops forever, frame by frame, each frame with its own palette.
// Delays are given in milliseconds and written in the format's centiseconds with the rounding
// carried from frame to frame, so that they add up to the run's duration (34 ms ticks give
// 3, 4, 3, 4, 3, 3, 4, ... centiseconds). The file is written beside its destination and only
// takes the destination's name at Finish, so a run that fails or is abandoned leaves no
// truncated GIF, and an earlier one under that name stays until the new one is complete.
// Errors name the path; after the first one every call fails and Error() keeps it.
class GifWriter {
 public:
  GifWriter(std::string path, int width, int height);
  // Without Finish, the partial file is removed.
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int FrameCount() const { return frames_; }

  // rgba: width * height * 4 bytes, top row first; delayMs: how long the frame shows, >= 0.
  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs);
  // Completes the file and gives it its name. Needs at least one frame.
  bool Finish();

 private:
  void Abandon();

  std::string path_;
  std::string partialPath_;
  int width_;
  int height_;
  void* gif_ = nullptr;
  int frames_ = 0;
  std::int64_t totalMs_ = 0;
  std::int64_t writtenCs_ = 0;
  std::string error_;
  PaletteQuantiser quantiser_;
  std::vector<std::uint8_t> palette_;
  std::vector<std::uint8_t> indices_;
};

}  // namespace nuvhost::render
