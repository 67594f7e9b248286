/*
 * Builds the axis gizmo as coloured triangles in pixel coordinates on the CPU and draws them in
 * one call over the finished part of the frame. Draw compiles its program on first use, places the
 * square, then fills corners_ axis by axis from the rotation in the view matrix. Depth testing is
 * off for the draw, so the order of the corners alone decides what covers what: farther axes come
 * first, and each axis adds its shaft, then its disc, then its letter. The program and the vertex
 * array are kept between frames, while the corners are made anew.
 */
#include "render/AxisGizmo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "render/GlFunctions.h"
#include "render/ShaderProgram.h"

namespace nuvhost::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// sRGB codes: the axes' colours, and the letters on their discs.
constexpr std::array<std::array<unsigned char, 4>, 3> kAxisColour = {
    {{235, 60, 56, 255}, {88, 200, 72, 255}, {64, 128, 255, 255}}};
constexpr std::array<unsigned char, 4> kLetter = {255, 255, 255, 255};

// The letters' strokes in a square of -1 to 1 each way, as pairs of ends.
struct Stroke {
  float x0, y0, x1, y1;
};
constexpr Stroke kX[] = {{-1, -1, 1, 1}, {-1, 1, 1, -1}};
constexpr Stroke kY[] = {{-1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, -1}};
constexpr Stroke kZ[] = {{-1, 1, 1, 1}, {1, 1, -1, -1}, {-1, -1, 1, -1}};

}  // namespace

AxisGizmo::AxisGizmo(const GlFunctions& gl) : gl_(gl), shapes_(gl) {}

AxisGizmo::~AxisGizmo() = default;

// For 1920 x 1080, 0.14 * 1080 = 151.2 is capped to 140; the margin is 16.8, which puts the corner
// at x 1763.2, y 923.2.
AxisGizmo::Square AxisGizmo::Placed(int width, int height) {
  // About an eighth of the narrower side, within what stays legible and out of the way.
  const float side = std::clamp(0.14f * static_cast<float>(std::min(width, height)), 36.0f, 140.0f);
  const float margin = std::max(4.0f, side * 0.12f);
  return {static_cast<float>(width) - margin - side, static_cast<float>(height) - margin - side,
          side};
}

bool AxisGizmo::Draw(const glm::mat4& view, int width, int height, std::string& error) {
  // After a failed build program_ is still null, so the next Draw tries again.
  if (!program_) {
    program_ =
        ShaderProgram::FromFiles(gl_, ShaderProgram::kBuild, {"gizmo.vert"}, {"gizmo.frag"}, error);
    if (!program_) return false;
  }
  const Square square = Placed(width, height);
  const glm::vec2 centre(square.x + square.side * 0.5f, square.y + square.side * 0.5f);
  const float disc = square.side * 0.12f;
  // Leaves room for the disc: with a side of 140 the disc's radius is 16.8 and the length 53.2, so
  // an axis lying flat in the view ends exactly at the square's edge, 70 from the centre.
  const float length = square.side * 0.5f - disc;
  const float shaft = std::max(1.5f, square.side * 0.025f);
  // A side of 48 is reached when the frame's narrower side is 343 pixels; below that the discs
  // stay blank.
  const bool letters = square.side >= 48.0f;

  corners_.clear();
  const auto triangle = [this](glm::vec2 a, glm::vec2 b, glm::vec2 c,
                               const std::array<unsigned char, 4>& colour) {
    for (const glm::vec2& p : {a, b, c})
      corners_.push_back({{p.x, p.y}, {colour[0], colour[1], colour[2], colour[3]}});
  };
  const auto segment = [&](glm::vec2 a, glm::vec2 b, float halfWidth,
                           const std::array<unsigned char, 4>& colour) {
    const glm::vec2 along = b - a;
    const float span = glm::length(along);
    // An axis pointing straight at the eye has both ends on the centre. Its shaft is skipped,
    // which avoids a division by zero, and its disc is still drawn.
    if (!(span > 0.0f)) return;
    const glm::vec2 across = glm::vec2(-along.y, along.x) / span * halfWidth;
    triangle(a - across, a + across, b + across, colour);
    triangle(a - across, b + across, b - across, colour);
  };
  // The axes as the eye sees them, farthest first (the eye looks down its -Z).
  std::array<int, 3> order = {0, 1, 2};
  std::array<glm::vec3, 3> seen{};
  // Column k of the matrix is where world axis k points in eye space. The translation, in column
  // 3, is not read, so moving the camera leaves the gizmo in place.
  for (int axis = 0; axis < 3; ++axis) seen[axis] = glm::vec3(view[axis]);
  // A z of -0.8 sorts before 0.3, so the nearer axis is painted over the farther one.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return seen[a].z < seen[b].z; });
  for (const int axis : order) {
    const glm::vec2 end = centre + glm::vec2(seen[axis].x, seen[axis].y) * length;
    const auto& colour = kAxisColour[axis];
    segment(centre, end, shaft * 0.5f, colour);
    const int sides = 16;
    for (int i = 0; i < sides; ++i) {
      const float a0 = 2.0f * kPi * static_cast<float>(i) / sides;
      const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / sides;
      triangle(end, end + glm::vec2(std::cos(a0), std::sin(a0)) * disc,
               end + glm::vec2(std::cos(a1), std::sin(a1)) * disc, colour);
    }
    if (!letters) continue;
    // The strokes reach at most about 0.71 of the radius along their centre line, so letters stay
    // within the disc. They are laid out in pixels and remain upright however the view turns.
    const float size = disc * 0.5f;
    const float stroke = std::max(0.6f, disc * 0.09f);
    const Stroke* first = axis == 0 ? kX : axis == 1 ? kY : kZ;
    const std::size_t count = axis == 0 ? std::size(kX) : axis == 1 ? std::size(kY) : std::size(kZ);
    for (std::size_t s = 0; s < count; ++s) {
      const Stroke& line = first[s];
      segment(end + glm::vec2(line.x0, line.y0) * size, end + glm::vec2(line.x1, line.y1) * size,
              stroke, kLetter);
    }
  }

  program_->Use();
  // Uniforms go to the program in use, hence after Use().
  gl_.Uniform2f(program_->Uniform("uViewport"), static_cast<float>(width),
                static_cast<float>(height));
  gl_.Disable(GL_DEPTH_TEST);
  // Asked before Upload, which may change the answer. The layout is described on the first draw,
  // and the vertex array keeps it for later ones.
  const bool first = !shapes_.Made();
  shapes_.Upload(corners_.data(), corners_.size() * sizeof(Corner), GL_STREAM_DRAW);
  if (first) {
    shapes_.Attribute(0, 2, GL_FLOAT, false, sizeof(Corner), offsetof(Corner, pixel));
    // Normalised: a byte of 255 reaches the shader as 1.0.
    shapes_.Attribute(1, 4, GL_UNSIGNED_BYTE, true, sizeof(Corner), offsetof(Corner, colour));
  }
  // With letters and all three shafts this is 3 * (6 + 48) + 8 * 6 = 210 corners.
  gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners_.size()));
  shapes_.Unbind();
  // Depth testing is left on whatever it was before the call.
  gl_.Enable(GL_DEPTH_TEST);
  return true;
}

}  // namespace nuvhost::render
