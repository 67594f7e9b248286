#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encode/FrameSink.h"

namespace nuvhost {

// The frames of `record --frames N`: N poses evenly spaced over one turn, at k * angle / N for
// k = 0 to N - 1, so that a full turn does not show its first pose again at its end. The
// turntable places its camera at the ticks of its own clock only, so the turn is given a
// duration of whole ticks per pose (StepMs, TurnSeconds) and pose k is what the viewer shows
// at tick k * StepMs / 34 of the run: the turntable's own pose for that time, the module as
// it is. The frames then play for the run's duration as it would have been: frame k shows
// from k * playMs / N to (k + 1) * playMs / N, in whole milliseconds, the rounding carried.
class PoseFrames {
 public:
  // The time between two poses: whole ticks, enough of them that the turn takes at least the
  // settings panel's least second.
  static int StepMs(int frames);
  // How long the turn of `frames` poses takes, in seconds.
  static double TurnSeconds(int frames);

  PoseFrames(encode::FrameSink& sink, int frames, double playMs);

  // A redraw at clock time clockMs; the first one starts the turn.
  void Redraw(std::uint64_t clockMs, std::span<const std::uint8_t> rgba);
  // Whether every frame is written: the run need go no further.
  bool Complete() const { return written_ == frames_; }
  // Writes the last frame if the turn ended on it, and completes the sink. False with Error()
  // when the sink failed or the turn ended before its last pose.
  bool Finish();

  double Progress() const { return static_cast<double>(written_) / frames_; }
  int FramesWritten() const { return written_; }
  double TotalMs() const { return playMs_; }
  const std::string& Error() const { return error_; }

 private:
  // When pose k is due, in milliseconds from the first redraw.
  std::uint64_t Due(int k) const {
    return static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(stepMs_);
  }
  bool WriteLatest();

  encode::FrameSink& sink_;
  int frames_;
  int stepMs_;
  double playMs_;
  bool started_ = false;
  std::uint64_t startClock_ = 0;
  std::vector<std::uint8_t> latest_;  // the last redraw, which is a pose once its tick is past
  std::uint64_t latestMs_ = 0;        // its time from the first redraw
  bool hasLatest_ = false;
  std::int64_t writtenMs_ = 0;
  int written_ = 0;
  std::string error_;
};

}  // namespace nuvhost
