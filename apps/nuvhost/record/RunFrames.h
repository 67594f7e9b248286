#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encode/FrameSink.h"
#include "model/Camera.h"

namespace nuvhost {

// Turns the redraws of a recorded run into frames with delays. A frame shows from its redraw
// until the next one; times are those of the virtual clock, except that the turntable notices
// the end of a run at the tick after it, so a run's time is capped at its duration: the delays
// then add up to the duration of the recorded runs exactly (in whole milliseconds, rounding
// carried). A redraw at the same time as the one before replaces it: only the last picture of
// an instant is ever seen. The last frame is dropped when it shows the first frame's camera
// again (a full turn, a whole back-and-forth cycle), so that the loop is seamless; a last frame
// that is not the start pose shows for one tick. A frame that would show for less than
// kShortestMs (the last one before a run's end, which comes between two ticks) goes, and the
// frame before it shows that much longer: viewers show GIF frames of under 2 centiseconds for
// 10 instead.
class RunFrames {
 public:
  static constexpr int kTickMs = encode::FrameSink::kTickMs;
  static constexpr int kShortestMs = 20;

  // runMs: the duration of one run; runs: how many runs the recording holds (1, or 2 for a
  // back-and-forth cycle).
  RunFrames(encode::FrameSink& sink, double runMs, int runs);

  // A redraw at clock time clockMs.
  void Redraw(std::uint64_t clockMs, const model::Camera& camera,
              std::span<const std::uint8_t> rgba);
  // The next run of the recording begins now (the turn goes back the other way).
  void NextRun();
  // Writes the last frame (unless it closes the loop) and completes the sink. False with
  // Error() when the sink failed or no frame came.
  bool Finish();

  // Share of the recording done, 0 to 1.
  double Progress() const;
  int FramesWritten() const { return written_; }
  double TotalMs() const { return runMs_ * runs_; }
  // The first error: the sink's, or that no frame came.
  const std::string& Error() const { return error_; }

  // Whether two cameras show the same view, up to the rounding of a turn by whole turns.
  static bool SamePose(const model::Camera& a, const model::Camera& b);

 private:
  // The pending frame shows until untilMs: it is held, or merged into the held one.
  bool Emit(double untilMs);
  bool WriteHeld();

  encode::FrameSink& sink_;
  double runMs_;
  int runs_;
  int run_ = 0;
  bool started_ = false;
  std::uint64_t lastClock_ = 0;
  double time_ = 0.;  // the recording's time of the pending frame
  std::vector<std::uint8_t> pending_;
  std::vector<std::uint8_t> held_;  // shown for heldMs_, not yet written
  bool hasHeld_ = false;
  int heldMs_ = 0;
  model::Camera pendingCamera_;
  model::Camera firstCamera_;
  std::int64_t writtenMs_ = 0;
  int written_ = 0;
  std::string error_;
};

}  // namespace nuvhost
