#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "player/PlayerActions.h"
#include "window/BarIcons.h"
#include "window/WindowLayout.h"

namespace nuvhost {

class PlayerRun;

// The player bar along the bottom of the window, drawn with Dear ImGui from what the module
// says: the transport buttons and the loop mode as icons of one width (so that nothing moves
// as they change), the duration editor (its text from GetEditorValue, Enter sends
// OnEditorChanged), the progress slider (following the reported index; dragging calls
// SetIndex) with the time and the angle turned beside it, and the options button with the
// module's icon and tooltip. Every button's tooltip names its key. A call the module answers
// E_NOTIMPL to is shown disabled from then on.
class PlayerBar {
 public:
  // What a press of the bar asks of its owner, which acts on it (binding again before a play
  // when the view moved): one of the buttons' actions, or the settings panel.
  struct Pressed {
    std::optional<PlayerActions::Action> action;
    bool options = false;
  };

  explicit PlayerBar(PlayerRun& run);

  // The icon (a GL texture of the window's context, 0 for none) and the tooltip of the options
  // button.
  void SetIcon(unsigned texture) { icon_ = texture; }
  void SetTooltip(std::string tooltip) { tooltip_ = std::move(tooltip); }

  // Draws the bar across the bottom of a window `width` x `height` (ImGui units) inside the
  // current ImGui frame, adding its controls' rectangles to layout. The editor and the slider
  // act at once; the buttons are answered for the owner to act on.
  Pressed Draw(float width, float height, WindowLayout& layout);
  // Height of the bar in ImGui units.
  static float Height();
  // Width of each of the bar's buttons in ImGui units.
  static float ButtonWidth();
  // The narrowest window the bar shows all its controls in, whole and usable (ImGui units), as
  // the last Draw found it; 0 before. Narrower than its natural width, the slider's percentage
  // goes first, then the slider gives up room down to its least.
  float MinimumWidth() const { return minimumWidth_; }

  // Does an action of the bar's buttons (and keys): the note to show, empty for none. A call
  // answered E_NOTIMPL disables its button.
  std::string Do(PlayerActions::Action action);
  // Reads the editor's text again from the module.
  void RefreshEditor();
  const std::string& EditorText() const { return editor_; }
  // The last error of the bar (a refused duration); empty for none.
  const std::string& Note() const { return note_; }
  void SetNote(std::string note) { note_ = std::move(note); }
  bool Disabled(const std::string& call) const { return unimplemented_.contains(call); }
  void Unimplemented(const std::string& call) { unimplemented_.insert(call); }

  // What the bar shows beside the slider at `index` (0 to 100) of a run of `seconds` turning
  // `degrees`: "2.4 / 10 s · 86°".
  static std::string ProgressText(int index, float seconds, float degrees);
  // The progress text of the last Draw; empty when the window was too narrow for it.
  const std::string& ProgressShown() const { return progress_; }

  // The seconds of an editor's text that the bar sends: a whole number within `range`, from
  // first to second; nothing for any other text.
  static std::optional<int> EditorSeconds(const std::string& text, std::pair<int, int> range);

 private:
  bool Button(const char* name, const char* id, BarIcons::Icon icon, const char* call,
              const std::string& tooltip, WindowLayout& layout);
  // Shows `text` as the hovered control's tooltip, in the layout as "tooltip/" + text.
  static void Tooltip(const std::string& text, WindowLayout& layout);
  // The degrees of one run, as the turntable keeps them.
  static float TurnDegrees();
  void EnterEditor();
  // The editor's bounds in seconds: the player's GetMaxiPlayerMinMaxUnit, asked once, within
  // the bounds of the speed buttons and the panel.
  std::pair<int, int> EditorRange();

  PlayerRun& run_;
  unsigned icon_ = 0;
  std::string tooltip_;
  std::string editor_;      // the text GetEditorValue gave
  char editing_[64] = {0};  // the editor's buffer while it is edited
  bool editorActive_ = false;
  std::optional<std::pair<int, int>> range_;  // EditorRange's, once asked
  std::string note_;
  float minimumWidth_ = 0;
  std::string progress_;
  std::set<std::string> unimplemented_;
};

}  // namespace nuvhost
