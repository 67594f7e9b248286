#pragma once

#include "window/WindowLayout.h"

namespace nuvhost {

// The window's keys and mouse actions (WindowBindings) in a panel over the middle of the view,
// shown until toggled off. It takes no input, so that the keys still reach the player while it
// shows.
class HelpOverlay {
 public:
  void Toggle() { open_ = !open_; }
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }

  // In the UI's frame, when open: the panel as "help" in layout, and each binding's row as
  // "help/" followed by its keys.
  void Draw(float width, float height, WindowLayout& layout) const;

 private:
  bool open_ = false;
};

}  // namespace nuvhost
