#pragma once

#include <string>

namespace nuvhost {

// What the player shows of the turntable, from the reports it receives: the state, the progress
// index, the time within the run (the index's share of the run's duration) and the loop mode, as
// one line: "state playing forward  index 25  time 2.50/10.00 s  loop once".
class StatusLine {
 public:
  void SetState(int state) { state_ = state; }
  void SetIndex(int index) { index_ = index; }
  void SetDuration(float seconds) { duration_ = seconds; }
  void SetLoopMode(int mode) { loopMode_ = mode; }

  int State() const { return state_; }
  int Index() const { return index_; }
  float Duration() const { return duration_; }
  int LoopMode() const { return loopMode_; }
  // Playing forward or backward.
  bool Playing() const { return state_ == 1 || state_ == 3; }

  std::string Text() const;

  // "playing backward", "paused", "playing forward"; other states by number.
  static std::string StateName(int state);
  // "once", "loop", "bounce"; other modes by number.
  static std::string LoopName(int mode);

 private:
  int state_ = 2;
  int index_ = 0;
  float duration_ = 10.f;
  int loopMode_ = 1;
};

}  // namespace nuvhost
