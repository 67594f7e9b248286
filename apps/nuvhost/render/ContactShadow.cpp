#include "render/ContactShadow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/common.hpp>

#include "render/GlFunctions.h"
#include "render/ShaderProgram.h"

namespace nuvhost::render {

namespace {

// The capture's side in texels: the shadow is soft, so a small one does.
constexpr int kSide = 256;
// How dark the ground is right under the model.
constexpr float kStrength = 0.85f;
// The blur's tap spacing of each pass pair, in texels, each widening what the one before left:
// together a penumbra of about 15 texels' deviation, a fifth of the footprint's half width.
constexpr float kSpreads[3] = {2.0f, 5.0f, 9.0f};

struct QuadCorner {
  float position[3];
  float uv[2];
};

}  // namespace

ContactShadow::ContactShadow(const GlFunctions& gl) : gl_(gl), quad_(gl) {}

ContactShadow::~ContactShadow() {
  capture_.reset();
  blur_.reset();
  ground_.reset();
  if (textures_[0] != 0) gl_.DeleteTextures(2, textures_);
  if (framebuffers_[0] != 0) gl_.DeleteFramebuffers(2, framebuffers_);
  if (emptyArray_ != 0) gl_.DeleteVertexArrays(1, &emptyArray_);
}

void ContactShadow::Place(int upAxis, float upSign, float ground, const glm::vec3& min,
                          const glm::vec3& max) {
  stale_ = true;
  const int a1 = (upAxis + 1) % 3, a2 = (upAxis + 2) % 3;
  const glm::vec3 centre = (min + max) * 0.5f;
  const float footprint = std::max(0.5f * (max[a1] - min[a1]), 0.5f * (max[a2] - min[a2]));
  const float height = max[upAxis] - min[upAxis];
  const float extent = std::max({footprint, 0.5f * height, 1e-6f});
  // The square reaches past the footprint by room for the blur; the shadow falls off over half
  // the model's height, or a quarter of its footprint for a flat one.
  const float half = footprint * 1.4f + extent * 0.3f;
  const float reach = std::max({0.5f * height, 0.25f * footprint, 1e-6f});
  // From the square and the height to the capture's clip space: x and y across the ground,
  // the height above it as depth, 0 at the ground to 1 at the reach.
  std::fill(std::begin(projection_), std::end(projection_), 0.0f);
  projection_[a1 * 4 + 0] = 1.0f / half;
  projection_[a2 * 4 + 1] = 1.0f / half;
  projection_[upAxis * 4 + 2] = 2.0f * upSign / reach;
  projection_[12] = -centre[a1] / half;
  projection_[13] = -centre[a2] / half;
  projection_[14] = -2.0f * upSign * ground / reach - 1.0f;
  projection_[15] = 1.0f;

  QuadCorner corners[4];
  const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  min_ = glm::vec3(INFINITY);
  max_ = glm::vec3(-INFINITY);
  for (int k = 0; k < 4; ++k) {
    glm::vec3 p(0.0f);
    p[upAxis] = ground;
    p[a1] = centre[a1] + signs[k][0] * half;
    p[a2] = centre[a2] + signs[k][1] * half;
    corners[k] = {{p.x, p.y, p.z}, {0.5f + 0.5f * signs[k][0], 0.5f + 0.5f * signs[k][1]}};
    min_ = glm::min(min_, p);
    max_ = glm::max(max_, p);
  }
  quad_.Upload(corners, sizeof(corners), GL_STATIC_DRAW);
  quad_.Attribute(0, 3, GL_FLOAT, false, sizeof(QuadCorner), offsetof(QuadCorner, position));
  quad_.Attribute(1, 2, GL_FLOAT, false, sizeof(QuadCorner), offsetof(QuadCorner, uv));
  quad_.Unbind();
}

bool ContactShadow::Build(std::string& error) {
  capture_ = ShaderProgram::FromFiles(gl_, ShaderProgram::kBuild, {"shadow_capture.vert"},
                                      {"shadow_capture.frag"}, error);
  if (capture_)
    blur_ = ShaderProgram::FromFiles(gl_, ShaderProgram::kBuild, {"shadow_blur.vert"},
                                     {"shadow_blur.frag"}, error);
  if (blur_)
    ground_ = ShaderProgram::FromFiles(gl_, ShaderProgram::kBuild, {"shadow_ground.vert"},
                                       {"shadow_ground.frag"}, error);
  if (!ground_) return false;
  gl_.GenTextures(2, textures_);
  gl_.GenFramebuffers(2, framebuffers_);
  gl_.GenVertexArrays(1, &emptyArray_);
  for (int i = 0; i < 2; ++i) {
    gl_.BindTexture(GL_TEXTURE_2D, textures_[i]);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[i], 0);
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "the GL cannot draw the contact shadow (no framebuffer of a texture)";
      return false;
    }
  }
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  return true;
}

bool ContactShadow::BeginCapture(std::string& error) {
  if (failed_) return false;
  gl_.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer_);
  gl_.GetIntegerv(GL_VIEWPORT, savedViewport_);
  if (!capture_ && !Build(error)) {
    failed_ = true;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
    return false;
  }
  gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffers_[0]);
  gl_.Viewport(0, 0, kSide, kSide);
  gl_.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  gl_.Clear(GL_COLOR_BUFFER_BIT);
  gl_.Disable(GL_DEPTH_TEST);
  gl_.Enable(GL_BLEND);
  gl_.BlendEquation(GL_MAX);
  capture_->Use();
  gl_.UniformMatrix4fv(capture_->Uniform("uProjection"), 1, GL_FALSE, projection_);
  return true;
}

void ContactShadow::Blur(int from, float dx, float dy) {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffers_[1 - from]);
  gl_.BindTexture(GL_TEXTURE_2D, textures_[from]);
  gl_.Uniform2f(blur_->Uniform("uStep"), dx / kSide, dy / kSide);
  gl_.DrawArrays(GL_TRIANGLES, 0, 3);
}

void ContactShadow::EndCapture() {
  gl_.BlendEquation(GL_FUNC_ADD);
  gl_.Disable(GL_BLEND);
  blur_->Use();
  gl_.Uniform1i(blur_->Uniform("uSource"), 0);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindVertexArray(emptyArray_);
  for (const float spread : kSpreads) {
    Blur(0, spread, 0.0f);
    Blur(1, 0.0f, spread);
  }
  gl_.BindVertexArray(0);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
  gl_.Viewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
  gl_.Enable(GL_DEPTH_TEST);
  stale_ = false;
}

bool ContactShadow::Draw(const float* viewProjection, bool transparentBackground,
                         std::string& error) {
  if (failed_ || !quad_.Made()) return !failed_;
  if (!ground_ && !Build(error)) {
    failed_ = true;
    return false;
  }
  ground_->Use();
  gl_.UniformMatrix4fv(ground_->Uniform("uViewProjection"), 1, GL_FALSE, viewProjection);
  gl_.Uniform1i(ground_->Uniform("uShadow"), 0);
  gl_.Uniform1f(ground_->Uniform("uStrength"), kStrength);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, textures_[0]);
  // Over an opaque background the shadow darkens it; over a transparent one it is black of its
  // own alpha, which a page composites as the same darkening.
  gl_.Enable(GL_BLEND);
  if (transparentBackground)
    gl_.BlendFuncSeparate(GL_ZERO, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    gl_.BlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  gl_.DepthMask(GL_FALSE);
  gl_.Enable(GL_POLYGON_OFFSET_FILL);
  gl_.PolygonOffset(1.0f, 1.0f);
  quad_.Bind();
  gl_.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
  quad_.Unbind();
  gl_.Disable(GL_POLYGON_OFFSET_FILL);
  gl_.DepthMask(GL_TRUE);
  gl_.Disable(GL_BLEND);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  return true;
}

}  // namespace nuvhost::render
