#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class NUVVidFraDialog;

namespace nuvhost {

class DialogControls;
class Session;

// Draws the turntable's open settings panel, if any, as a Dear ImGui window inside the current
// ImGui frame, from the toolkit's live controls; edits go to those controls as the script's
// `panel set` does; buttons raise their events; the close box closes the panel as the frame does.
//
// Whatever the panel's style builds is drawn, so another style file gives another dialog. The
// window honours the panel's title, movable, resizable and compact flags, shows its standard
// buttons, and goes when the panel closes, whoever closes it. What the user does in a frame is
// carried out once the frame's dialog is drawn, followed by the idle work that follows a user's
// action (an ended panel's content goes then).
class SettingsDialog {
 public:
  explicit SettingsDialog(Session& session);
  ~SettingsDialog();
  SettingsDialog(const SettingsDialog&) = delete;
  SettingsDialog& operator=(const SettingsDialog&) = delete;

  // Call between ImGui::NewFrame() and ImGui::Render(). True while a panel is open.
  bool Draw();
  bool IsOpen() const;  // a settings panel is open
  // Closes an open panel as Escape does; false when none was open (the key is then not the
  // panel's). A panel whose Escape closes nothing stays open, and the answer is still true.
  bool CloseAsEscape();

  // Whether the last Draw changed what the next one shows, so that the window should draw
  // another frame without waiting for events: a dialog that just appeared is measured in its
  // first frame, unseen and without rectangles, and shown in the next; an edit changes values.
  bool WantsFrame() const { return wantsFrame_; }

  // The dialog's rectangle in window pixels after the last Draw (for --print-layout), and the
  // rectangles of its controls by name: each control under its style name (a spin box's text
  // field; its step buttons as NAME.down and NAME.up), the standard buttons as
  // StandardButton.Close, ..., and the title bar's close box as CloseBox.
  struct Rect {
    float x, y, w, h;
  };
  std::optional<Rect> Bounds() const;
  std::vector<std::pair<std::string, Rect>> ControlRects() const;

 private:
  Session& session_;
  std::unique_ptr<DialogControls> controls_;
  const NUVVidFraDialog* shown_ = nullptr;  // the panel drawn last
  bool wantsFrame_ = false;
  std::optional<Rect> bounds_;
  std::vector<std::pair<std::string, Rect>> rects_;
};

}  // namespace nuvhost
