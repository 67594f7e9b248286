#include "window/BarIcons.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace nuvhost {

namespace {

// ImGui's anti-aliased fills want their points clockwise on the screen: mirrored shapes turn.
void FilledTriangle(ImDrawList& list, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 color) {
  if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(b, c);
  list.AddTriangleFilled(a, b, c, color);
}

// Shapes in units of the icon's side from its centre, x to the right; `mirror` flips them
// about the vertical axis, so that the backward icons are the forward ones seen in a mirror.
class Pen {
 public:
  Pen(ImDrawList& list, const ImVec2& centre, float side, ImU32 color, bool mirror)
      : list_(list), centre_(centre), side_(side), color_(color), mirror_(mirror) {}

  ImVec2 At(float x, float y) const {
    return {centre_.x + (mirror_ ? -x : x) * side_, centre_.y + y * side_};
  }
  float Width() const { return std::max(1.5f, side_ * 0.12f); }

  // A triangle pointing right, from x0 to x1, of half height h.
  void Triangle(float x0, float x1, float h) const {
    FilledTriangle(list_, At(x0, -h), At(x1, 0), At(x0, h), color_);
  }
  void Box(float x0, float y0, float x1, float y1) const {
    const ImVec2 a = At(x0, y0), b = At(x1, y1);
    list_.AddRectFilled(ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)),
                        ImVec2(std::max(a.x, b.x), std::max(a.y, b.y)), color_);
  }
  void Line(float x0, float y0, float x1, float y1) const {
    list_.AddLine(At(x0, y0), At(x1, y1), color_, Width());
  }
  // A circle's arc from angle a0 to a1 (radians, y down), its end an arrowhead.
  void Arc(float radius, float a0, float a1) const {
    list_.PathArcTo(centre_, radius * side_, a0, a1, 24);
    list_.PathStroke(color_, 0, Width());
  }
  ImDrawList& List() const { return list_; }
  ImU32 Color() const { return color_; }

 private:
  ImDrawList& list_;
  ImVec2 centre_;
  float side_;
  ImU32 color_;
  bool mirror_;
};

}  // namespace

void BarIcons::Draw(ImDrawList& list, Icon icon, const ImVec2& centre, float side, unsigned color) {
  const bool backward =
      icon == Icon::Begin || icon == Icon::StepBackward || icon == Icon::PlayBackward;
  const Pen pen(list, centre, side, color, backward);
  switch (icon) {
    case Icon::Play:
    case Icon::PlayBackward:
      pen.Triangle(-0.32f, 0.4f, 0.4f);
      break;
    case Icon::Pause:
      pen.Box(-0.3f, -0.38f, -0.08f, 0.38f);
      pen.Box(0.08f, -0.38f, 0.3f, 0.38f);
      break;
    case Icon::StepForward:
    case Icon::StepBackward:
      pen.Triangle(-0.3f, 0.2f, 0.36f);
      pen.Box(0.22f, -0.36f, 0.34f, 0.36f);
      break;
    case Icon::End:
    case Icon::Begin:
      pen.Triangle(-0.44f, -0.06f, 0.32f);
      pen.Triangle(-0.08f, 0.3f, 0.32f);
      pen.Box(0.3f, -0.32f, 0.42f, 0.32f);
      break;
    case Icon::Slower:
      pen.Box(-0.3f, -0.06f, 0.3f, 0.06f);
      break;
    case Icon::Faster:
      pen.Box(-0.3f, -0.06f, 0.3f, 0.06f);
      pen.Box(-0.06f, -0.3f, 0.06f, 0.3f);
      break;
    case Icon::Once:
      // Forward to a stop.
      pen.Line(-0.42f, 0, 0.12f, 0);
      pen.Triangle(0.08f, 0.3f, 0.2f);
      pen.Box(0.32f, -0.3f, 0.42f, 0.3f);
      break;
    case Icon::Loop: {
      // Round and round: an open circle whose end points on.
      constexpr float pi = std::numbers::pi_v<float>;
      pen.Arc(0.3f, -0.35f * pi, 1.35f * pi);
      const ImVec2 tip = pen.At(0.3f * std::cos(-0.35f * pi), 0.3f * std::sin(-0.35f * pi));
      const float s = side * 0.16f;
      FilledTriangle(pen.List(), ImVec2(tip.x - s, tip.y - s * 1.2f),
                     ImVec2(tip.x + s * 1.4f, tip.y + s * 0.1f),
                     ImVec2(tip.x - s * 0.6f, tip.y + s * 1.1f), pen.Color());
      break;
    }
    case Icon::Bounce:
      // Forward and back.
      pen.Line(-0.24f, 0, 0.24f, 0);
      pen.Triangle(0.18f, 0.44f, 0.22f);
      pen.Triangle(-0.18f, -0.44f, 0.22f);
      break;
    case Icon::Settings:
      // Three sliders, for a module that gives no icon of its own.
      for (const float y : {-0.28f, 0.f, 0.28f}) pen.Line(-0.38f, y, 0.38f, y);
      pen.Box(-0.22f, -0.38f, -0.1f, -0.18f);
      pen.Box(0.1f, -0.1f, 0.22f, 0.1f);
      pen.Box(-0.06f, 0.18f, 0.06f, 0.38f);
      break;
  }
}

}  // namespace nuvhost
