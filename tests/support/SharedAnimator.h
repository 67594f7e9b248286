#pragma once

#include "NUVRbaTurntableAnimator.h"

namespace nuvtestsupport {

// The process-wide animator outlives every test, as it outlives a host's components: stop it
// (saving into the test's settings folder) and put its settings and run back to the defaults a
// new process starts with. The window it last reported to is left as it is.
inline NUVRbaTurntableAnimator& ResetSharedAnimator() {
  NUVRbaTurntableAnimator& a = *NUVRbaTurntableAnimator::Instance();
  a.Stop();
  a.signedAngle = NUVRbaTurntableAnimator::kDefaultAngle;
  a.duration = NUVRbaTurntableAnimator::kDefaultDuration;
  a.ambienceLinked = 0;
  a.direction = 1.0f;
  a.loopMode = NUVMavletMaxiPlayerLoopMode_Once;
  a.currentTime = a.timeOffset = a.runDuration = 0.0f;
  a.percent = 0;
  a.endEventCount = 0;
  return a;
}

}  // namespace nuvtestsupport
