/*
 * Works out how long one run lasts by taking the best exact value at hand and holding it against
 * the whole seconds in the player's editor. Current and AfterSpeed differ only in where the
 * expected value comes from; both end in Checked.
 */
#include "player/TurnDuration.h"

#include <cmath>

#include "NUVIMavletPlayerCusto.h"
#include "NUVSettingRepository.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "core/NumberWords.h"
#include "session/Session.h"

namespace nuvhost {

namespace {

// The player's speed buttons change a run by this much, within the player's bounds.
const float kSpeedStep = 2.f;
const float kFastest = static_cast<float>(TurnDuration::kFastestSeconds);
const float kSlowest = static_cast<float>(TurnDuration::kSlowestSeconds);

}  // namespace

std::optional<int> TurnDuration::EditorSeconds(NUVIMavletPlayerCusto& component) {
  NUVUnicodeString text;
  if (FAILED(component.GetEditorValue(text))) return std::nullopt;
  return NumberWords::ParseInt(text.ConvertToChar().CastToCharPtr());
}

// The editor drops fractions, so an expected 7.5 stays when it shows 7 but gives way to 8 when it
// shows 8. An editor that cannot be read, or shows less than 1, decides nothing.
float TurnDuration::Checked(NUVIMavletPlayerCusto& component, float expected) {
  const std::optional<int> shown = EditorSeconds(component);
  if (!shown || *shown < 1) return expected;
  if (std::isfinite(expected) && expected > 0.f &&
      std::trunc(expected) == static_cast<float>(*shown))
    return expected;
  return static_cast<float>(*shown);
}

float TurnDuration::Current(NUVIMavletPlayerCusto& component, std::optional<float> applied) {
  float seconds = kDefaultSeconds;
  if (applied) {
    seconds = *applied;
  } else if (NUVSettingRepository* repository = Session::TurntableSettings()) {
    repository->ReadSetting("TurntableDurationValue", &seconds, 1);
    // The turntable starts from its default in place of a damaged value.
    if (!std::isfinite(seconds) || !(seconds > 0.f)) seconds = kDefaultSeconds;
  }
  return Checked(component, seconds);
}

// The step is clamped before the comparison: faster from 2 s gives 0, taken as 1; slower from 59 s
// gives 61, taken as 60.
float TurnDuration::AfterSpeed(NUVIMavletPlayerCusto& component, float before, bool faster) {
  float expected = faster ? before - kSpeedStep : before + kSpeedStep;
  if (expected < kFastest) expected = kFastest;
  if (expected > kSlowest) expected = kSlowest;
  return Checked(component, expected);
}

}  // namespace nuvhost
