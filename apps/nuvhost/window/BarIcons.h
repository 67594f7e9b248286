#pragma once

struct ImDrawList;
struct ImVec2;

namespace nuvhost {

// The player bar's icons, drawn as shapes on an ImGui draw list so that they need no font
// glyphs and keep one size whatever they show.
class BarIcons {
 public:
  enum class Icon {
    Begin,
    StepBackward,
    PlayBackward,
    Pause,
    Play,
    StepForward,
    End,
    Slower,
    Faster,
    Once,
    Loop,
    Bounce,
    Settings,
  };

  // Draws `icon` in the square of side `side` centred on `centre`, in `color`.
  static void Draw(ImDrawList& list, Icon icon, const ImVec2& centre, float side, unsigned color);
};

}  // namespace nuvhost
