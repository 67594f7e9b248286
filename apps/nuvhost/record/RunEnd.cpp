/*
 * Follows the player's reports through flags that are set once and never cleared, until done_ is
 * set and further reports are ignored.
 */
#include "record/RunEnd.h"

#include <utility>

namespace nuvhost {

namespace {

const int kStateBackward = 1;
const int kStatePaused = 2;
const int kStateForward = 3;
const int kLoop = 2;
const int kBounce = 3;

}  // namespace

RunEnd::RunEnd(int loopMode, std::function<void()> nextRun)
    : loopMode_(loopMode), nextRun_(std::move(nextRun)) {}

void RunEnd::Report(PlayerReports::Kind kind, int value) {
  if (done_) return;
  if (kind == PlayerReports::Kind::Index) {
    if (value == 100 && played_) sawEnd_ = true;
    if (loopMode_ == kLoop && value == 0 && sawEnd_) done_ = true;
    return;
  }
  if (value == kStateBackward && played_ && loopMode_ == kBounce && !turned_) {
    turned_ = true;
    if (nextRun_) nextRun_();
  } else if ((value == kStateForward && turned_) || (value == kStatePaused && played_)) {
    done_ = true;
  }
  // Set last, so that a backward report that comes first is taken as the start of play, not as the
  // turning point.
  if (value == kStateForward || value == kStateBackward) played_ = true;
}

}  // namespace nuvhost
