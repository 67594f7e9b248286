/*
 * Turns the values last set into one line of text, naming the states and loop modes it knows and
 * printing others as numbers.
 */
#include "player/StatusLine.h"

#include <cstdio>

namespace nuvhost {

std::string StatusLine::StateName(int state) {
  switch (state) {
    case 1:
      return "playing backward";
    case 2:
      return "paused";
    case 3:
      return "playing forward";
    default:
      return std::to_string(state);
  }
}

std::string StatusLine::LoopName(int mode) {
  switch (mode) {
    case 1:
      return "once";
    case 2:
      return "loop";
    case 3:
      return "bounce";
    default:
      return std::to_string(mode);
  }
}

std::string StatusLine::Text() const {
  // The index counts hundredths of the run: index 40 of a 15 second run gives 6.00.
  const double time = static_cast<double>(index_) * static_cast<double>(duration_) / 100.;
  char times[96];
  std::snprintf(times, sizeof times, "time %.2f/%.2f s", time, static_cast<double>(duration_));
  return "state " + StateName(state_) + "  index " + std::to_string(index_) + "  " + times +
         "  loop " + LoopName(loopMode_);
}

}  // namespace nuvhost
