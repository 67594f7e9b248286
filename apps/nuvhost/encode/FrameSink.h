#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nuvhost::encode {

// Where the frames of a recorded run go, each with how long it shows.
class FrameSink {
 public:
  // The tick of the clock that drives a recording: delays are whole ticks but for the shortened
  // last frame of a run, and a video's time base is one tick.
  static constexpr int kTickMs = 34;

  virtual ~FrameSink() = default;

  // rgba: the frame's pixels, top row first; delayMs: how long it shows, >= 0.
  virtual bool AddFrame(std::span<const std::uint8_t> rgba, int delayMs) = 0;
  // Completes the output once every frame is in.
  virtual bool Finish() = 0;
  // The first error, one line naming the file; empty while all is well.
  virtual std::string Error() const = 0;
};

}  // namespace nuvhost::encode
