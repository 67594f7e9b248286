#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/OutputFile.h"
#include "render/PaletteQuantiser.h"

struct GifFileType;

namespace nuvhost::render {

// Writes an animated GIF that loops forever, frame by frame, each frame with its own palette.
// Delays are given in milliseconds and written in the format's centiseconds with the rounding
// carried from frame to frame, so that they add up to the run's duration (34 ms ticks give
// 3, 4, 3, 4, 3, 3, 4, ... centiseconds). A regular file is written beside its destination and
// only takes the destination's place at Finish (see OutputFile), so a run that fails or is
// abandoned leaves no truncated GIF, and an earlier one under that name stays until the new one
// is complete; a FIFO, a device, a socket or "-" (standard output) gets the GIF as a stream.
// Errors name the path; after the first one every call fails and Error() keeps it.
class GifWriter {
 public:
  GifWriter(std::string path, int width, int height);
  // Without Finish, the partial file is removed (a stream keeps what it was sent).
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int FrameCount() const { return frames_; }
  // Pixels of alpha under a half become the frame's transparent colour from the next frame on,
  // and each frame is cleared before the next shows, so a transparent background stays so.
  void KeepAlpha(bool keep) { keepAlpha_ = keep; }

  // Whether the GIF goes to a stream rather than replacing a file.
  bool Streaming() const { return file_.Streaming(); }

  // rgba: width * height * 4 bytes, top row first; delayMs: how long the frame shows, >= 0.
  bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs);
  // Completes the file and gives it its name. Needs at least one frame.
  bool Finish();

 private:
  void Abandon();
  // The path as errors name it.
  std::string Name() const { return path_ == "-" ? "standard output" : path_; }
  static int WriteBytes(GifFileType* gif, const unsigned char* bytes, int length);
  // A write error's own reason where the file has one, else giflib's.
  std::string WriteError(int code) const;

  std::string path_;
  OutputFile file_;
  bool abandoning_ = false;
  int width_;
  int height_;
  void* gif_ = nullptr;
  int frames_ = 0;
  bool keepAlpha_ = false;
  std::int64_t totalMs_ = 0;
  std::int64_t writtenCs_ = 0;
  std::string error_;
  PaletteQuantiser quantiser_;
  std::vector<std::uint8_t> palette_;
  std::vector<std::uint8_t> indices_;
};

}  // namespace nuvhost::render
