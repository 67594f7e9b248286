#include <gtest/gtest.h>

#include <cmath>

#include "window/OrbitControls.h"

namespace nuvhost {
namespace {

const float kUp[3] = {0, 0, 1};

float Length(float x, float y, float z) {
  return std::sqrt(x * x + y * y + z * z);
}

void TargetOf(const CameraPose& pose, float (&target)[3]) {
  const float n = Length(pose.sight[0], pose.sight[1], pose.sight[2]);
  for (int i = 0; i < 3; ++i) target[i] = pose.origin[i] + pose.sight[i] / n * pose.focus;
}

// From (10, 0, 0) at the origin, Z up.
CameraPose Side() {
  CameraPose pose;
  const float origin[3] = {10, 0, 0}, sight[3] = {-1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    pose.origin[i] = origin[i];
    pose.sight[i] = sight[i];
    pose.up[i] = kUp[i];
  }
  pose.focus = 10;
  return pose;
}

// Orbiting keeps the point looked at and its distance, whatever the drag; a horizontal drag of
// half the view's height turns 90 degrees about the up axis; the camera stops short of the pole.
TEST(OrbitControls, OrbitTurnsAboutThePointLookedAt) {
  const OrbitControls controls(kUp, 40);
  const struct {
    const char* name;
    float dx, dy;
  } drags[] = {{"Right", 300, 0}, {"Up", 0, -200}, {"Both", 150, 120}, {"OverThePole", 0, 5000}};
  for (const auto& drag : drags) {
    const CameraPose moved = controls.Orbit(Side(), drag.dx, drag.dy, 600);
    float target[3];
    TargetOf(moved, target);
    for (float coordinate : target) EXPECT_NEAR(coordinate, 0, 1e-4) << drag.name;
    EXPECT_NEAR(Length(moved.origin[0], moved.origin[1], moved.origin[2]), 10, 1e-3) << drag.name;
    // The up direction stays square to the sight and on the up side.
    const float dot =
        moved.up[0] * moved.sight[0] + moved.up[1] * moved.sight[1] + moved.up[2] * moved.sight[2];
    EXPECT_NEAR(dot, 0, 1e-4) << drag.name;
    EXPECT_GT(moved.up[2], 0) << drag.name;
  }
  const CameraPose quarter = controls.Orbit(Side(), 300, 0, 600);
  EXPECT_NEAR(quarter.origin[0], 0, 1e-3);
  EXPECT_NEAR(std::fabs(quarter.origin[1]), 10, 1e-3);
  EXPECT_NEAR(quarter.origin[2], 0, 1e-3);
  const CameraPose top = controls.Orbit(Side(), 0, 5000, 600);
  EXPECT_LT(top.origin[2], 10);
  EXPECT_GT(Length(top.origin[0], top.origin[1], 0), 0.1f);
}

// A pan moves eye and point together across the view, by the world's size of the pixels
// dragged at the point's distance; the sight is kept.
TEST(OrbitControls, PanFollowsTheCursor) {
  const OrbitControls controls(kUp, 90);
  // 90 degrees: the view is 2 * focus = 20 units high over 200 pixels, a tenth a pixel.
  const CameraPose moved = controls.Pan(Side(), 50, 30, 200);
  float target[3];
  TargetOf(moved, target);
  // Dragging right brings the scene right: the camera goes left (-Y seen from +X is right).
  EXPECT_NEAR(target[0], 0, 1e-4);
  EXPECT_NEAR(target[1], -5, 1e-3);
  EXPECT_NEAR(target[2], 3, 1e-3);
  EXPECT_FLOAT_EQ(moved.sight[0], -1);
}

// The wheel comes closer by a tenth a step and goes back; it never reaches the point.
TEST(OrbitControls, ZoomAndFrame) {
  const OrbitControls controls(kUp, 60);
  const CameraPose closer = controls.Zoom(Side(), 1);
  EXPECT_NEAR(closer.focus, 9, 1e-4);
  EXPECT_NEAR(closer.origin[0], 9, 1e-4);
  EXPECT_NEAR(controls.Zoom(closer, -1).focus, 10, 1e-3);
  EXPECT_GT(controls.Zoom(Side(), 1000).focus, 0);
  // A sphere of radius 2 about (1, 1, 1) fills a 60-degree view from 4 away.
  const float centre[3] = {1, 1, 1};
  const CameraPose framed = controls.Frame(Side(), centre, 2);
  EXPECT_NEAR(framed.focus, 4, 1e-4);
  EXPECT_NEAR(framed.origin[0], 5, 1e-4);
  EXPECT_NEAR(framed.origin[1], 1, 1e-4);
}

}  // namespace
}  // namespace nuvhost
