#include "render/GroundGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/common.hpp>
#include <vector>

#include "render/GlFunctions.h"
#include "render/ShaderProgram.h"

namespace nuvhost::render {

namespace {

// sRGB codes over the technical look's dark background.
constexpr float kMinorLine[3] = {0.42f, 0.44f, 0.49f};
constexpr float kMajorLine[3] = {0.60f, 0.62f, 0.67f};
// How far the major lines reach, in model radii: far enough to meet the horizon of a low view;
// the minor ones half as far.
constexpr float kReach = 6.0f;
// The width of a line's quad in pixels, minor and major: room for the line and its smoothed
// edges, and no more, as every pixel of it is shaded.
constexpr float kQuadWidth[2] = {1.5f, 2.0f};

struct GridCorner {
  float position[3];
  float other[3];     // the line's other end
  float cellStep[3];  // one cell of the line's family across it
  float line;         // the line's coordinate in those cells
  float side;         // the half width in pixels, on the one side or the other
  float major;
};

// The step of 1, 2 or 5 times a power of ten nearest to value.
double NiceStep(double value) {
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  const double fraction = value / power;
  const double nice = fraction < 1.5 ? 1.0 : fraction < 3.5 ? 2.0 : fraction < 7.5 ? 5.0 : 10.0;
  return nice * power;
}

}  // namespace

GroundGrid::GroundGrid(const GlFunctions& gl) : gl_(gl), lines_(gl) {}

GroundGrid::~GroundGrid() = default;

void GroundGrid::Place(int upAxis, float ground, const glm::vec3& centre, float radius) {
  const int a1 = (upAxis + 1) % 3, a2 = (upAxis + 2) % 3;
  const double safeRadius = radius > 0.0f && std::isfinite(radius) ? radius : 1.0;
  const double step = NiceStep(safeRadius * 0.5);
  step_ = static_cast<float>(step);
  // The cells count from a major line near the model, in double: a model far from the origin
  // keeps its lines exact.
  const double major = 5.0 * step;
  const double origin[2] = {std::round(centre[a1] / major) * major,
                            std::round(centre[a2] / major) * major};
  const double centreCells[2] = {(centre[a1] - origin[0]) / step, (centre[a2] - origin[1]) / step};
  for (int k = 0; k < 3; ++k) centre_[k] = centre[k];
  centre_[upAxis] = ground;
  const double reach = kReach * safeRadius / step;  // cells
  fade_[0] = static_cast<float>(reach * 0.5);
  fade_[1] = static_cast<float>(reach);
  const auto world = [&](double u, double v) {
    glm::vec3 p(0.0f);
    p[upAxis] = ground;
    p[a1] = static_cast<float>(origin[0] + u * step);
    p[a2] = static_cast<float>(origin[1] + v * step);
    return p;
  };
  std::vector<GridCorner> corners;
  min_ = glm::vec3(INFINITY);
  max_ = glm::vec3(-INFINITY);
  // Lines of constant u (dir 0) and of constant v, each family out to its reach round the model.
  for (int family = 0; family < 2; ++family) {
    const double lineReach = family == 0 ? fade_[0] : fade_[1];
    const int stride = family == 0 ? 1 : 5;
    for (int dir = 0; dir < 2; ++dir) {
      const double at = centreCells[dir], along = centreCells[1 - dir];
      const auto first = static_cast<long>(std::ceil((at - lineReach) / stride)) * stride;
      const auto last = static_cast<long>(std::floor(at + lineReach));
      for (long line = first; line <= last; line += stride) {
        if (family == 0 && line % 5 == 0) continue;  // drawn as a major one
        const double offset = static_cast<double>(line) - at;
        const double half = std::sqrt(std::max(0.0, lineReach * lineReach - offset * offset));
        if (half <= 0.0) continue;
        double ends[2][2];
        for (int e = 0; e < 2; ++e) {
          const double t = along + (e == 0 ? -half : half);
          ends[e][dir] = static_cast<double>(line);
          ends[e][1 - dir] = t;
        }
        const glm::vec3 a = world(ends[0][0], ends[0][1]), b = world(ends[1][0], ends[1][1]);
        min_ = glm::min(min_, glm::min(a, b));
        max_ = glm::max(max_, glm::max(a, b));
        glm::vec3 cellStep(0.0f);
        cellStep[dir == 0 ? a1 : a2] = static_cast<float>(step * stride);
        const auto corner = [&](const glm::vec3& p, const glm::vec3& q, float side) {
          GridCorner c{};
          for (int k = 0; k < 3; ++k) {
            c.position[k] = p[k];
            c.other[k] = q[k];
            c.cellStep[k] = cellStep[k];
          }
          c.line = static_cast<float>(line) / static_cast<float>(stride);
          c.side = side * 0.5f * kQuadWidth[family];
          c.major = family == 1 ? 1.0f : 0.0f;
          return c;
        };
        // At b the across direction turns round, as it is worked out from b towards a.
        const GridCorner quad[4] = {corner(a, b, -1.0f), corner(a, b, 1.0f), corner(b, a, -1.0f),
                                    corner(b, a, 1.0f)};
        for (const int k : {0, 1, 2, 0, 2, 3}) corners.push_back(quad[k]);
      }
    }
  }
  cornerCount_ = static_cast<int>(corners.size());
  lines_.Upload(corners.data(), corners.size() * sizeof(GridCorner), GL_STATIC_DRAW);
  const auto attribute = [this](unsigned index, int components, std::size_t offset) {
    lines_.Attribute(index, components, GL_FLOAT, false, sizeof(GridCorner), offset);
  };
  attribute(0, 3, offsetof(GridCorner, position));
  attribute(1, 3, offsetof(GridCorner, other));
  attribute(2, 3, offsetof(GridCorner, cellStep));
  attribute(3, 1, offsetof(GridCorner, line));
  attribute(4, 1, offsetof(GridCorner, side));
  attribute(5, 1, offsetof(GridCorner, major));
  lines_.Unbind();
}

bool GroundGrid::Draw(const float* viewProjection, int width, int height, float nearPlane,
                      std::string& error) {
  if (cornerCount_ == 0) return true;
  if (!program_) {
    program_ =
        ShaderProgram::FromFiles(gl_, ShaderProgram::kBuild, {"grid.vert"}, {"grid.frag"}, error);
    if (!program_) return false;
  }
  program_->Use();
  gl_.UniformMatrix4fv(program_->Uniform("uViewProjection"), 1, GL_FALSE, viewProjection);
  gl_.Uniform3fv(program_->Uniform("uMinorColour"), 1, kMinorLine);
  gl_.Uniform3fv(program_->Uniform("uMajorColour"), 1, kMajorLine);
  gl_.Uniform3fv(program_->Uniform("uCentre"), 1, centre_);
  gl_.Uniform1f(program_->Uniform("uCell"), step_);
  gl_.Uniform2fv(program_->Uniform("uFade"), 1, fade_);
  gl_.Uniform2f(program_->Uniform("uViewport"), static_cast<float>(width),
                static_cast<float>(height));
  gl_.Uniform1f(program_->Uniform("uNear"), nearPlane);
  // Lines blend over what is behind them, which keeps its alpha where they cover it (a
  // transparent background takes theirs); the model in front hides them.
  gl_.Enable(GL_BLEND);
  gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl_.DepthMask(GL_FALSE);
  // Behind the model's faces that lie on the ground.
  gl_.Enable(GL_POLYGON_OFFSET_FILL);
  gl_.PolygonOffset(1.0f, 1.0f);
  lines_.Bind();
  gl_.DrawArrays(GL_TRIANGLES, 0, cornerCount_);
  lines_.Unbind();
  gl_.Disable(GL_POLYGON_OFFSET_FILL);
  gl_.DepthMask(GL_TRUE);
  gl_.Disable(GL_BLEND);
  return true;
}

}  // namespace nuvhost::render
