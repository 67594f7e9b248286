#include "record/RunFrames.h"

#include <algorithm>
#include <cmath>

#include "encode/FrameSink.h"

namespace nuvhost {

namespace {

double Distance(const float (&a)[3], const float (&b)[3]) {
  double sum = 0.;
  for (int i = 0; i < 3; ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

double Length(const float (&a)[3]) {
  const float zero[3] = {0.f, 0.f, 0.f};
  return Distance(a, zero);
}

}  // namespace

RunFrames::RunFrames(encode::FrameSink& sink, double runMs, int runs)
    : sink_(sink), runMs_(runMs), runs_(std::max(runs, 1)) {}

bool RunFrames::SamePose(const model::Camera& a, const model::Camera& b) {
  // A turn by 360 degrees in single precision lands within a few ulps of where it began; far
  // below what a pixel shows.
  const double scale = std::max({1., Length(a.origin), static_cast<double>(a.focus)});
  const double tolerance = 1e-4;
  return Distance(a.origin, b.origin) <= tolerance * scale &&
         Distance(a.sight, b.sight) <= tolerance && Distance(a.up, b.up) <= tolerance &&
         std::fabs(static_cast<double>(a.focus) - static_cast<double>(b.focus)) <=
             tolerance * scale;
}

void RunFrames::Redraw(std::uint64_t clockMs, const model::Camera& camera,
                       std::span<const std::uint8_t> rgba) {
  if (!error_.empty()) return;
  if (!started_) {
    started_ = true;
    lastClock_ = clockMs;
    time_ = 0.;
    firstCamera_ = camera;
  } else {
    const double step = static_cast<double>(clockMs - lastClock_);
    lastClock_ = clockMs;
    const double time = std::min(time_ + step, runMs_ * (run_ + 1));
    if (time > time_ && !Emit(time)) return;
    time_ = time;
  }
  pending_.assign(rgba.begin(), rgba.end());
  pendingCamera_ = camera;
}

void RunFrames::NextRun() {
  if (run_ + 1 >= runs_) return;
  ++run_;
  // The run that ended did so at its full duration, whenever its end was noticed.
  time_ = std::max(time_, runMs_ * run_);
}

bool RunFrames::Emit(double untilMs) {
  const std::int64_t until = std::llround(untilMs);
  const int delay = static_cast<int>(std::max<std::int64_t>(until - writtenMs_, 0));
  writtenMs_ += delay;
  if (hasHeld_ && delay < kShortestMs) {
    heldMs_ += delay;
    return true;
  }
  if (!WriteHeld()) return false;
  held_.swap(pending_);
  heldMs_ = delay;
  hasHeld_ = true;
  return true;
}

bool RunFrames::WriteHeld() {
  if (!hasHeld_) return true;
  hasHeld_ = false;
  if (!sink_.AddFrame(held_, heldMs_)) {
    error_ = sink_.Error();
    return false;
  }
  ++written_;
  return true;
}

bool RunFrames::Finish() {
  if (!error_.empty()) return false;
  if (!started_) {
    error_ = "the turntable drew no frame";
    return false;
  }
  const bool closesLoop = hasHeld_ && SamePose(pendingCamera_, firstCamera_);
  if (!closesLoop) {
    const double total = TotalMs();
    // An end pose that is not the start has no time of its own left: give it a tick.
    const double until = std::llround(total) >= writtenMs_ + kShortestMs
                             ? total
                             : static_cast<double>(writtenMs_ + kTickMs);
    // Not merged: the end pose is what a run that stops shows last.
    if (!WriteHeld()) return false;
    if (!Emit(until)) return false;
  }
  if (!WriteHeld()) return false;
  if (!sink_.Finish()) {
    error_ = sink_.Error();
    return false;
  }
  return true;
}

double RunFrames::Progress() const {
  const double total = TotalMs();
  return total > 0. ? std::clamp(time_ / total, 0., 1.) : 0.;
}

}  // namespace nuvhost
