/*
 * Prints a progress line that overwrites itself, and skips the redraw when neither the whole
 * percent nor the detail has changed. Update draws, and Done, which the destructor also calls,
 * ends the line.
 */
#include "record/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace nuvhost {

namespace {

const int kWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::FILE* out, bool enabled, std::string label)
    : out_(out), enabled_(enabled), label_(std::move(label)) {}

ProgressBar::~ProgressBar() {
  Done();
}

std::string ProgressBar::Line(const std::string& label, double fraction,
                              const std::string& detail) {
  // Written this way round so that NaN becomes 0 as well.
  if (!(fraction >= 0.)) fraction = 0.;
  fraction = std::min(fraction, 1.);
  // Rounding down shows a full bar only at 1: 0.999 gives 29 of 30 cells and 99%.
  const int filled = static_cast<int>(std::floor(fraction * kWidth));
  const int percent = static_cast<int>(std::floor(fraction * 100.));
  std::string line = label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] " +
                     std::to_string(percent) + "%";
  if (!detail.empty()) line += "  " + detail;
  return line;
}

void ProgressBar::Update(double fraction, const std::string& detail) {
  if (!enabled_) return;
  const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0., 1.) * 100.));
  if (percent == shown_ && detail == shownDetail_) return;
  shown_ = percent;
  shownDetail_ = detail;
  drawn_ = true;
  // Erase to the end of the line: the detail may get shorter.
  std::fprintf(out_, "\r%s\x1b[K", Line(label_, fraction, detail).c_str());
  std::fflush(out_);
}

void ProgressBar::Done() {
  if (!drawn_) return;
  // Cleared so that a Done before the destructor leaves one newline, not two.
  drawn_ = false;
  std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace nuvhost
