#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVVidFraDialog.h"
#include "dialog/SettingsDialog.h"

namespace nuvhost {

// What the user did in the dialog in one frame: at most one action, carried out after the
// frame's drawing, so that the panel cannot end while it is being drawn.
struct DialogAction {
  enum class Kind { None, Enter, Raise, Close, PressStandardButton };
  Kind kind = Kind::None;
  std::string name;  // the property entered or the event raised
  double value = 0;  // the value entered
  NUVVidFraDialog::StandardButton button = NUVVidFraDialog::NoStandardButton;
};

// The controls of a styled widget drawn as Dear ImGui items in the current window, in the
// order of the style, group boxes holding what they hold. Only shown controls are drawn;
// disabled ones, and value controls bound to nothing, are drawn disabled. A text typed in a
// spin box is entered when its field is left (Enter, Tab or a click elsewhere), a dragged
// slider's value when it is let go, as one entry each; steps, radio buttons, check boxes and
// buttons act at once.
class DialogControls {
 public:
  using Rects = std::vector<std::pair<std::string, SettingsDialog::Rect>>;

  // Draws `controls` (NUVToolkitAccess::Controls of the widget) but the buttons of the row at
  // their end; adds each drawn control's rectangle to `rects` under its name. Answers the first
  // thing the user did.
  DialogAction Draw(const std::vector<NUVToolkitControlInfo>& controls, Rects& rects);
  // Where the buttons that end the panel, outside any group box, begin: they go in one row
  // with the standard buttons, as a dialog's buttons do. controls.size() for none.
  static std::size_t RowStart(const std::vector<NUVToolkitControlInfo>& controls);
  // Draws the shown buttons of the row (from RowStart) on one line, each `width` wide, from
  // the cursor on. Answers the one pressed.
  DialogAction DrawRow(const std::vector<NUVToolkitControlInfo>& controls, float width,
                       Rects& rects);

  // Drops edits under way (another panel is drawn).
  void Forget() { editing_.clear(); }

 private:
  void DrawOne(const NUVToolkitControlInfo& control, const std::string& id, Rects& rects);
  void DrawSpinBox(const NUVToolkitControlInfo& control, const std::string& id, Rects& rects);
  void DrawSlider(const NUVToolkitControlInfo& control, const std::string& id);
  // Once the last item, a control being edited, is left: enters the value edited.
  void EnterWhenLeft(const NUVToolkitControlInfo& control, const std::string& id);
  // Keeps the first action of the frame.
  void Act(DialogAction action);
  void Enter(const std::string& property, double value);

  DialogAction action_;
  // Values being typed or dragged, by control id, until the control is left.
  std::map<std::string, double> editing_;
};

}  // namespace nuvhost
