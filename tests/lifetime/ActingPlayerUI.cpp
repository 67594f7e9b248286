/*
 * Records each report through the base class, then may run an armed action inside the same call;
 * the base's status is returned whatever the action did.
 */
#include "ActingPlayerUI.h"

#include <utility>

namespace lifetime {

void ActingPlayerUI::ActOn(std::function<bool(const Report&)> when, std::function<void()> action) {
  when_ = std::move(when);
  action_ = std::move(action);
}

HRESULT ActingPlayerUI::SetPlayerState(int state, int reserved) {
  const HRESULT status = RecordingPlayerUI::SetPlayerState(state, reserved);
  MaybeAct(Report{Report::State, state});
  return status;
}

HRESULT ActingPlayerUI::SetPlayerIndex(int index, int reserved) {
  const HRESULT status = RecordingPlayerUI::SetPlayerIndex(index, reserved);
  MaybeAct(Report{Report::Index, index});
  return status;
}

void ActingPlayerUI::MaybeAct(const Report& report) {
  if (!action_ || !when_ || !when_(report)) return;
  // Once only, and the action may replace itself or end this display's window.
  const std::function<void()> action = std::move(action_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly.
  action_ = nullptr;
  when_ = nullptr;
  AddRef();
  action();
  // May delete this display if the action dropped the last other reference, so no member is used
  // afterwards and the callers return a local status.
  Release();
}

}  // namespace lifetime
