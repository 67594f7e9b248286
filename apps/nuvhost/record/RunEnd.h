#pragma once

#include <functional>

#include "player/PlayerReports.h"

namespace nuvhost {

// When a recording is complete, from the reports the player gets: once, when the player stops
// after having played; loop, when the index goes back to 0 for the next run; bounce, when the
// turn comes forward again after its run back (the turning point starts the second run of the
// recording). A player that stops ends any recording.
class RunEnd {
 public:
  // nextRun: called at the turning point of a back-and-forth cycle.
  RunEnd(int loopMode, std::function<void()> nextRun);

  void Report(PlayerReports::Kind kind, int value);
  bool Done() const { return done_; }

 private:
  int loopMode_;
  std::function<void()> nextRun_;
  bool played_ = false;
  bool sawEnd_ = false;
  bool turned_ = false;
  bool done_ = false;
};

}  // namespace nuvhost
