#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuvhost {

class Session;

// A plain stand-in for the settings dialog until its own library is in the tree: it lists the
// open settings panel's controls in a Dear ImGui window and enters edits as the script's
// `panel set` does. Same interface as the real one.
class SettingsDialog {
 public:
  explicit SettingsDialog(Session& session);
  // Call between ImGui::NewFrame() and ImGui::Render(). True while a panel is open.
  bool Draw();
  bool IsOpen() const;
  bool CloseAsEscape();
  struct Rect {
    float x, y, w, h;
  };
  std::optional<Rect> Bounds() const;
  std::vector<std::pair<std::string, Rect>> ControlRects() const;

 private:
  std::optional<Rect> bounds_;
  std::vector<std::pair<std::string, Rect>> controls_;
};

}  // namespace nuvhost
