/*
 * Picks the redraws that fall on evenly spaced times of a turn and writes them to a sink. Redraw
 * holds back the newest picture, and WriteLatest writes it once a later redraw shows that its
 * instant is over. Finish comes after the last redraw, for a final pose that no later one pushed
 * out.
 */
#include "record/PoseFrames.h"

#include <algorithm>
#include <cmath>

#include "encode/FrameSink.h"
#include "record/RunFrames.h"

namespace nuvhost {

int PoseFrames::StepMs(int frames) {
  const int turnTicks = std::max(frames, 1) * RunFrames::kTickMs;
  // Rounded up: 10 frames at 34 ms take 340 ms a round, so 3 ticks each, a step of 102 ms and a
  // turn of 1020 ms.
  const int ticks = (1000 + turnTicks - 1) / turnTicks;
  return ticks * RunFrames::kTickMs;
}

double PoseFrames::TurnSeconds(int frames) {
  return static_cast<double>(std::max(frames, 1)) * StepMs(frames) / 1000.;
}

PoseFrames::PoseFrames(encode::FrameSink& sink, int frames, double playMs)
    : sink_(sink), frames_(std::max(frames, 1)), stepMs_(StepMs(frames)), playMs_(playMs) {}

void PoseFrames::Redraw(std::uint64_t clockMs, std::span<const std::uint8_t> rgba) {
  if (!error_.empty() || Complete()) return;
  if (!started_) {
    started_ = true;
    startClock_ = clockMs;
  }
  const std::uint64_t at = clockMs - startClock_;
  // Only the last picture of an instant is seen: a pose is taken once the clock is past it.
  if (hasLatest_ && at > Due(written_) && !WriteLatest()) return;
  // The write just above may have been the last pose.
  if (Complete()) return;
  latest_.assign(rgba.begin(), rgba.end());
  latestMs_ = at;
  hasLatest_ = true;
}

bool PoseFrames::WriteLatest() {
  if (latestMs_ != Due(written_)) {
    // The turntable draws at every tick; a pose it skipped is not made up from another.
    error_ = "the turntable drew no frame at " + std::to_string(Due(written_)) +
             " ms of its turn, pose " + std::to_string(written_ + 1) + " of " +
             std::to_string(frames_);
    return false;
  }
  // Rounding the end time, not each delay, keeps errors from adding up: 1000 ms over 3 frames ends
  // at 333, 667 and 1000, giving delays of 333, 334 and 333.
  const std::int64_t until = std::llround(playMs_ * (written_ + 1) / frames_);
  const int delay = static_cast<int>(std::max<std::int64_t>(until - writtenMs_, 0));
  writtenMs_ += delay;
  if (!sink_.AddFrame(latest_, delay)) {
    error_ = sink_.Error();
    return false;
  }
  ++written_;
  hasLatest_ = false;
  return true;
}

bool PoseFrames::Finish() {
  if (!error_.empty()) return false;
  if (!started_) {
    error_ = "the turntable drew no frame";
    return false;
  }
  if (!Complete() && hasLatest_ && latestMs_ == Due(written_) && !WriteLatest()) return false;
  if (!Complete()) {
    error_ = "the turn ended after " + std::to_string(written_) + " of its " +
             std::to_string(frames_) + " poses";
    return false;
  }
  if (!sink_.Finish()) {
    error_ = sink_.Error();
    return false;
  }
  return true;
}

}  // namespace nuvhost
