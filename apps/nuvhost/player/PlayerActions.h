#pragma once

#include <functional>
#include <optional>
#include <string>

#include "NUVStatus.h"

class NUVIMavletPlayerCusto;

namespace nuvhost {

class PlayerRun;

// The actions of the player's keys and buttons, whatever shows the player: each calls the
// player customisation component (logged as the run's calls are) or changes the view, and
// answers the note to show, empty when there is nothing to say.
class PlayerActions {
 public:
  enum class Action {
    PlayPause,  // pause while playing, else play
    Play,
    Pause,
    PlayBack,
    StepBackward,
    StepForward,
    GoToBegin,
    GoToEnd,
    SpeedDown,
    SpeedUp,
    NextLoopMode,
    NextUp,
    ToggleGrid,
    ToggleAxes,
    NextLook,  // the technical look or the studio one
  };

  // status, when given, gets the component's answer (S_OK for the actions of the view).
  static std::string Do(PlayerRun& run, Action action, HRESULT* status = nullptr);
  // The action of a character key the players share: space, b, + (or =), - (or _), l, u, g, a,
  // s.
  static std::optional<Action> ForKey(char key);

  // One call on the component: the note says the turntable refused it.
  static std::string Act(PlayerRun& run, const std::string& name,
                         const std::function<HRESULT(NUVIMavletPlayerCusto&)>& call,
                         HRESULT* status = nullptr);
};

}  // namespace nuvhost
