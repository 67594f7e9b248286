#pragma once

#include <string>

namespace nuvhost {

struct Invocation;

// `nuvhost record`: one run of the turntable on the virtual clock, one frame per redraw of the
// viewer, to an animated GIF, a video, an animated WebP or numbered PNG frames. What one run is
// depends on the loop mode: once and loop record one forward run; bounce records a whole cycle,
// forward then back, so that the looping recording bounces as the player does. The frames are
// drawn by several renderers at once (--render-threads, FrameRenderers), the same whatever
// their number.
class RecordCommand {
 public:
  // Freed memory the allocator keeps for the next frames of the software GL.
  static constexpr int kKeptFreeBytes = 1 << 30;

  explicit RecordCommand(const Invocation& invocation);

  // Throws a HostError on failure; a partial output is never left under the output's name.
  // SIGINT, SIGTERM or SIGHUP stop the run: the error then has status 128 + the signal, and
  // an earlier file under the output's name stays as it was.
  void Run();

  // Whether a progress bar shows on standard error; by default when it is a terminal.
  void ShowProgress(bool show) { progress_ = show; }

  // What the last Run wrote: frames, and the recorded time in milliseconds.
  int Frames() const { return frames_; }
  double RecordedMs() const { return recordedMs_; }

 private:
  const Invocation& invocation_;
  bool progress_;
  int frames_ = 0;
  double recordedMs_ = 0.;
};

}  // namespace nuvhost
