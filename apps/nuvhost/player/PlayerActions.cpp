/*
 * Turns key presses into player actions and carries them out on a PlayerRun. ForKey picks the
 * action and Do runs it: playback actions go to the player component through PlayerRun::Call,
 * while the up axis, grid, axes and look are changed on the run itself. The text returned is a
 * message to show: a refusal, the new state of a view setting, or empty when a component call
 * succeeds. The optional HRESULT pointer tells success from failure, since a text alone may mean
 * either.
 */
#include "player/PlayerActions.h"

#include "NUVIMavletPlayerCusto.h"
#include "NUVMavletEnums.h"
#include "core/HostError.h"
#include "player/PlayerRun.h"
#include "player/TurnDuration.h"

namespace nuvhost {

namespace {

std::string Speed(PlayerRun& run, bool faster, HRESULT* answer) {
  // Read before the call, so that AfterSpeed is given the duration from before the change.
  const float before = run.Status().Duration();
  const HRESULT status =
      run.Call(faster ? "OnIncreaseSpeed" : "OnDecreaseSpeed", [faster](NUVIMavletPlayerCusto& c) {
        return faster ? c.OnIncreaseSpeed(1.f) : c.OnDecreaseSpeed(1.f);
      });
  if (answer) *answer = status;
  // A refusal returns here, leaving the duration in the status as it was.
  if (FAILED(status)) return "speed: the turntable refused";
  run.Status().SetDuration(TurnDuration::AfterSpeed(run.Component(), before, faster));
  return {};
}

std::string NextLoopMode(PlayerRun& run, HRESULT* answer) {
  // Modes run from 1 to 3: 1 gives 2, 2 gives 3, and 3 gives 3 % 3 + 1 = 1.
  const int mode = run.Status().LoopMode() % 3 + 1;
  const HRESULT status = run.Call("OnChangeLoopMode", [mode](NUVIMavletPlayerCusto& c) {
    NUVMavletMaxiPlayerLoopMode value = static_cast<NUVMavletMaxiPlayerLoopMode>(mode);
    return c.OnChangeLoopMode(value);
  });
  if (answer) *answer = status;
  if (FAILED(status)) return "OnChangeLoopMode: the turntable refused";
  // Recorded only once accepted, so after a refusal the next press asks for the same mode again.
  run.Status().SetLoopMode(mode);
  return {};
}

}  // namespace

// `name` both labels the call for PlayerRun and opens the refusal text. `status` may be null;
// otherwise it gets the component's answer, whether success or failure.
std::string PlayerActions::Act(PlayerRun& run, const std::string& name,
                               const std::function<HRESULT(NUVIMavletPlayerCusto&)>& call,
                               HRESULT* status) {
  const HRESULT answer = run.Call(name, call);
  if (status) *status = answer;
  return FAILED(answer) ? name + ": the turntable refused" : std::string();
}

std::optional<PlayerActions::Action> PlayerActions::ForKey(char key) {
  switch (key) {
    case ' ':
      return Action::PlayPause;
    case 'b':
    case 'B':
      return Action::PlayBack;
    case '+':
    case '=':
      return Action::SpeedUp;
    case '-':
    case '_':
      return Action::SpeedDown;
    case 'l':
    case 'L':
      return Action::NextLoopMode;
    case 'u':
    case 'U':
      return Action::NextUp;
    case 'g':
    case 'G':
      return Action::ToggleGrid;
    case 'a':
    case 'A':
      return Action::ToggleAxes;
    case 's':
    case 'S':
      return Action::NextLook;
    default:
      return std::nullopt;
  }
}

std::string PlayerActions::Do(PlayerRun& run, Action action, HRESULT* status) {
  // Set first because the grid, axes and look actions never write it; the component calls
  // overwrite it with their own answer.
  if (status) *status = S_OK;
  using C = NUVIMavletPlayerCusto;
  switch (action) {
    case Action::PlayPause:
      // Resolved to Play or Pause from the current status, then handed back to Do, so the
      // recursion goes one level deep.
      return Do(run, run.Status().Playing() ? Action::Pause : Action::Play, status);
    case Action::Play:
      return Act(
          run, "Play", [](C& c) { return c.Play(); }, status);
    case Action::Pause:
      return Act(
          run, "Pause", [](C& c) { return c.Pause(); }, status);
    case Action::PlayBack:
      return Act(
          run, "OnPlayBack", [](C& c) { return c.OnPlayBack(); }, status);
    case Action::StepBackward:
      return Act(
          run, "StepBackward", [](C& c) { return c.StepBackward(); }, status);
    case Action::StepForward:
      return Act(
          run, "StepForward", [](C& c) { return c.StepForward(); }, status);
    case Action::GoToBegin:
      return Act(
          run, "OnGoToBegin", [](C& c) { return c.OnGoToBegin(); }, status);
    case Action::GoToEnd:
      return Act(
          run, "OnGoToEnd", [](C& c) { return c.OnGoToEnd(); }, status);
    case Action::SpeedDown:
      return Speed(run, false, status);
    case Action::SpeedUp:
      return Speed(run, true, status);
    case Action::NextLoopMode:
      return NextLoopMode(run, status);
    case Action::NextUp:
      // A HostError becomes E_FAIL and its own text, so the caller sees it as it would a refused
      // call; other exceptions pass through.
      try {
        return "up axis " + run.NextUp().Name();
      } catch (const HostError& error) {
        if (status) *status = E_FAIL;
        return error.what();
      }
    case Action::ToggleGrid:
      return run.ToggleGrid() ? "grid shown" : "grid hidden";
    case Action::ToggleAxes:
      return run.ToggleAxes() ? "axes shown" : "axes hidden";
    case Action::NextLook:
      return run.NextLook() ? "studio look" : "technical look";
  }
  // A value matching no case ends here, with empty text and S_OK.
  return {};
}

}  // namespace nuvhost
