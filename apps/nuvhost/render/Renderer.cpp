#include "render/Renderer.h"

// NUV_RENDER_GLES: a build for WebGL2, which draws in its page's context only: no off-screen GL,
// the shaders' GLSL ES prelude, and none of the desktop GL's switches.
#ifndef NUV_RENDER_GLES
#include <GL/osmesa.h>
#endif
#include <malloc.h>

#include "render/GlFunctions.h"
// After osmesa.h, which brings GL/gl.h.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "model/DetailLevel.h"
#include "model/MipmapChain.h"
#include "model/VertexSharing.h"
#include "render/AxisGizmo.h"
#include "render/ContactShadow.h"
#include "render/EnvironmentLight.h"
#include "render/EnvironmentMap.h"
#include "render/GroundGrid.h"
#include "render/LeakCheck.h"
#include "render/MaterialUniforms.h"
#include "render/ShaderProgram.h"

namespace nuvhost::render {

namespace {

// The GL takes offsets into the bound buffer in its pointer arguments.
const void* BufferOffset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): see above
}

// One attribute of the vertex array bound, read from the array buffer bound: `components` of
// `type` every `stride` bytes from `offset`.
void SetAttribute(const GlFunctions& gl, unsigned index, int components, GLenum type,
                  bool normalised, std::size_t stride, std::size_t offset) {
  gl.EnableVertexAttribArray(index);
  gl.VertexAttribPointer(index, components, type, normalised ? GL_TRUE : GL_FALSE,
                         static_cast<GLsizei>(stride), BufferOffset(offset));
}

using glm::vec3;

// The width of a model's segments, in pixels.
constexpr float kSegmentWidth = 1.5f;

// A corner of an unlit overlay (overlay.vert): a surface's corner, or one of the four corners
// of a segment's quad, which the shader widens across the segment on screen.
struct OverlayVertex {
  float position[3];
  float other[3];  // the segment's other end
  std::uint8_t colour[4];
  float side;  // -1 or 1 across the segment; 0 for a surface's corner
};
static_assert(sizeof(OverlayVertex) == 32, "OverlayVertex is packed for the GL");

// Vertex attributes by the shaders' locations.
enum Attribute : GLuint { kPosition = 0, kNormal = 1, kColour = 2, kUv = 3, kTangent = 4 };
constexpr GLuint kOther = 1, kSide = 3;

constexpr ShaderProgram::Dialect kDialect = ShaderProgram::kBuild;

#ifndef NUV_RENDER_GLES

OSMesaContext Context(void* context) {
  return static_cast<OSMesaContext>(context);
}

// Mesa's off-screen GL leaves a small table of its own, made while it creates a context, behind
// when the context is destroyed (480 bytes, with what it holds: the buffers first made current).
// The leak checker of sanitizer builds cannot tell that allocation by its stack (Mesa has neither
// frame pointers nor symbols, so the stack ends at an unnamed frame of the library), so it leaves
// out what is allocated during the creation call, and only that: a leak of ours, or of anything
// Mesa allocates later, is still reported. Valgrind matches the stack itself (valgrind.supp).
void* CreateContext(const int* attributes) {
#ifdef NUV_LEAK_CHECKED
  __lsan::ScopedDisabler creating;
#endif
  return OSMesaCreateContextAttribs(attributes, nullptr);
}

void* OffScreenProc(const char* name) {
  return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
}
#endif

vec3 ToVec(const float (&v)[3]) {
  return {v[0], v[1], v[2]};
}

bool Finite(const vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// How far the eye is from the nearest point of the model's bounding sphere, as a frame and the
// choice of the coarser copy for the start view both measure it.
float NearestDistance(const float (&centre)[3], float radius, const glm::dvec3& eye) {
  return static_cast<float>(glm::length(glm::dvec3(ToVec(centre)) - eye) - radius);
}

std::uint8_t ColourByte(float value);

struct Overlay {
  std::vector<OverlayVertex> corners;
  std::vector<std::uint32_t> indices;

  OverlayVertex Corner(vec3 p, vec3 other, vec3 colour, float side) const {
    return {{p.x, p.y, p.z},
            {other.x, other.y, other.z},
            {ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b), 255},
            side};
  }
  // A segment as a quad of two triangles, its corners on either side of each end: at b the
  // shader's across is turned round, as it looks from b to a.
  void AddSegment(vec3 a, vec3 b, vec3 colourA, vec3 colourB) {
    const auto first = static_cast<std::uint32_t>(corners.size());
    corners.push_back(Corner(a, b, colourA, -1.0f));
    corners.push_back(Corner(a, b, colourA, 1.0f));
    corners.push_back(Corner(b, a, colourB, -1.0f));
    corners.push_back(Corner(b, a, colourB, 1.0f));
    for (const std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(first + k);
  }
};

// A model's corner as the GL keeps it: normals as normalised shorts (the GL renormalises them)
// and colours as bytes, half the size of a scene's vertex, so that a large model's buffer costs
// less beside the scene; texture coordinates sit in a buffer of their own, made only for a
// textured model.
struct ModelVertex {
  float position[3];
  std::int16_t normal[4];
  std::uint8_t colour[4];
};
static_assert(sizeof(ModelVertex) == 24, "ModelVertex is packed for the GL");

std::int16_t NormalShort(float value) {
  const float v = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  return static_cast<std::int16_t>(std::lround(v * 32767.0f));
}

std::uint8_t ColourByte(float value) {
  const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

ModelVertex Compact(const model::Vertex& v) {
  // The normal scaled to unit length first, so that a short one keeps its precision.
  const float length =
      std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
  const float scale = length > 0.0f && std::isfinite(length) ? 1.0f / length : 0.0f;
  return ModelVertex{{v.position[0], v.position[1], v.position[2]},
                     {NormalShort(v.normal[0] * scale), NormalShort(v.normal[1] * scale),
                      NormalShort(v.normal[2] * scale), 0},
                     {ColourByte(v.colour[0]), ColourByte(v.colour[1]), ColourByte(v.colour[2]),
                      ColourByte(v.alpha)}};
}

// Vertices compacted for the GL a piece at a time, so that no whole copy is held beside the
// scene's.
constexpr std::size_t kUploadPiece = 65536;

// Orders the triangles' indices by the material and the base colour texture they take (the
// default material and no texture first), keeping their order within each, and says where each
// run begins and where the middle of its triangles' bounds is.
void GroupByMaterial(const std::vector<model::Vertex>& corners,
                     const std::vector<std::uint32_t>& firsts, std::vector<std::uint32_t>& indices,
                     std::size_t textures, std::size_t materials,
                     std::vector<Renderer::DrawRange>& ranges) {
  ranges.clear();
  const auto keyOf = [&](std::size_t triangle) {
    const model::Vertex& v = corners[firsts[indices[3 * triangle]]];
    const std::uint64_t texture =
        v.texture >= 0 && static_cast<std::size_t>(v.texture) < textures ? v.texture + 1 : 0;
    const std::uint64_t material =
        v.material >= 0 && static_cast<std::size_t>(v.material) < materials ? v.material + 1 : 0;
    return material << 32 | texture;
  };
  const std::size_t triangles = indices.size() / 3;
  std::unordered_map<std::uint64_t, std::size_t> slotOf;
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> slots(triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto [at, added] = slotOf.emplace(keyOf(t), keys.size());
    if (added) keys.push_back(at->first);
    slots[t] = static_cast<std::uint32_t>(at->second);
  }
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::size_t> count(keys.size(), 0), start(keys.size(), 0);
  for (const std::uint32_t slot : slots) ++count[slot];
  std::size_t next = 0;
  for (const std::size_t slot : order) {
    start[slot] = next;
    next += count[slot];
  }
  std::vector<glm::vec3> low(keys.size(), glm::vec3(std::numeric_limits<float>::max()));
  std::vector<glm::vec3> high(keys.size(), glm::vec3(std::numeric_limits<float>::lowest()));
  for (std::size_t t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) {
      const float* p = corners[firsts[indices[3 * t + k]]].position;
      low[slots[t]] = glm::min(low[slots[t]], vec3(p[0], p[1], p[2]));
      high[slots[t]] = glm::max(high[slots[t]], vec3(p[0], p[1], p[2]));
    }
  }
  for (const std::size_t slot : order) {
    const vec3 centre = (low[slot] + high[slot]) * 0.5f;
    ranges.push_back({static_cast<int>(keys[slot] >> 32) - 1,
                      static_cast<int>(keys[slot] & 0xffffffffu) - 1,
                      start[slot] * 3,
                      {centre.x, centre.y, centre.z}});
  }
  if (keys.size() <= 1) return;
  std::vector<std::uint32_t> sorted(indices.size());
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::size_t at = 3 * start[slots[t]]++;
    for (int k = 0; k < 3; ++k) sorted[at + k] = indices[3 * t + k];
  }
  indices.swap(sorted);
}

// A texture's sampler as its slot says (or as the GL's default trilinear repeat).
void SetSampler(const GlFunctions& gl, const model::TextureSlot& slot) {
  const auto wrap = [](std::uint8_t mode) {
    return mode == model::TextureSlot::kClamp    ? GL_CLAMP_TO_EDGE
           : mode == model::TextureSlot::kMirror ? GL_MIRRORED_REPEAT
                                                 : GL_REPEAT;
  };
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                   slot.nearestMinify != 0 ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                   slot.nearestMagnify != 0 ? GL_NEAREST : GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(slot.wrapS));
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(slot.wrapT));
}

// The attributes of a model's corners (ModelVertex) in the vertex array bound, from these
// buffers; a model without textures leaves its coordinates at the default, one without tangents
// its tangents.
void SetModelAttributes(const GlFunctions& gl, unsigned corners, unsigned uv,
                        unsigned tangents = 0) {
  gl.BindBuffer(GL_ARRAY_BUFFER, corners);
  SetAttribute(gl, kPosition, 3, GL_FLOAT, false, sizeof(ModelVertex),
               offsetof(ModelVertex, position));
  SetAttribute(gl, kNormal, 3, GL_SHORT, true, sizeof(ModelVertex), offsetof(ModelVertex, normal));
  SetAttribute(gl, kColour, 4, GL_UNSIGNED_BYTE, true, sizeof(ModelVertex),
               offsetof(ModelVertex, colour));
  if (uv != 0) {
    gl.BindBuffer(GL_ARRAY_BUFFER, uv);
    SetAttribute(gl, kUv, 2, GL_FLOAT, false, 2 * sizeof(float), 0);
  } else {
    gl.DisableVertexAttribArray(kUv);
  }
  if (tangents != 0) {
    gl.BindBuffer(GL_ARRAY_BUFFER, tangents);
    SetAttribute(gl, kTangent, 4, GL_SHORT, true, 4 * sizeof(std::int16_t), 0);
  } else {
    gl.DisableVertexAttribArray(kTangent);
  }
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void SetOverlayAttributes(const GlFunctions& gl) {
  SetAttribute(gl, kPosition, 3, GL_FLOAT, false, sizeof(OverlayVertex),
               offsetof(OverlayVertex, position));
  SetAttribute(gl, kOther, 3, GL_FLOAT, false, sizeof(OverlayVertex),
               offsetof(OverlayVertex, other));
  SetAttribute(gl, kColour, 4, GL_UNSIGNED_BYTE, true, sizeof(OverlayVertex),
               offsetof(OverlayVertex, colour));
  SetAttribute(gl, kSide, 1, GL_FLOAT, false, sizeof(OverlayVertex), offsetof(OverlayVertex, side));
}

// The one place that says which GLs get paced draws: software rasterisers that bin a whole
// frame in memory before drawing any of it (a GPU's driver streams, and would lose its overlap).
bool BinsWholeFrame(bool offScreen, const char* rendererName) {
  if (offScreen) return true;
  if (rendererName == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
    if (std::strstr(rendererName, software) != nullptr) return true;
  }
  return false;
}

// How long to wait for an earlier draw; past it the next is set up anyway (a fence of a working
// GL never takes that long: this only keeps a broken one from hanging the frame).
constexpr GLuint64 kFenceTimeoutNs = 5'000'000'000ull;

}  // namespace

Renderer::Look Renderer::Look::Studio() {
  Look look;
  // A light neutral grey, on which the contact shadow reads.
  for (int i = 0; i < 3; ++i) look.background[i] = 0.93f;
  look.lighting = Lighting::Environment;
  look.shadow = Shadow::Soft;
  look.grid = false;
  look.axes = false;
  return look;
}

struct Renderer::FenceRing {
  GLsync older = nullptr;
  GLsync newer = nullptr;
};

Renderer::Renderer(int width, int height, int samples) : width_(width), height_(height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    error_ = "image size " + std::to_string(width) + "x" + std::to_string(height) +
             " is out of range (1 to 16384 each way)";
    return;
  }
#ifdef NUV_RENDER_GLES
  (void)samples;
  error_ = "this build draws in a page's WebGL2 context only, not off screen";
#else
  // A core context first: the renderer needs nothing else, and it is what a window and a web
  // page give. A Mesa without one gives compatibility 3.3.
  for (const int profile : {OSMESA_CORE_PROFILE, OSMESA_COMPAT_PROFILE}) {
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_RGBA,
                              OSMESA_DEPTH_BITS,
                              24,
                              OSMESA_STENCIL_BITS,
                              0,
                              OSMESA_ACCUM_BITS,
                              0,
                              OSMESA_PROFILE,
                              profile,
                              OSMESA_CONTEXT_MAJOR_VERSION,
                              3,
                              OSMESA_CONTEXT_MINOR_VERSION,
                              3,
                              0};
    context_ = CreateContext(attributes);
    if (context_ != nullptr) break;
  }
  if (context_ == nullptr) {
    error_ = "cannot create an off-screen GL 3.3 context (OSMesa)";
    return;
  }
  ownBuffer_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (!MakeCurrent(ownBuffer_.data())) return;
  GLint maxWidth = 0, maxHeight = 0;
  OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &maxWidth);
  OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &maxHeight);
  if (width > maxWidth || height > maxHeight) {
    error_ = "image size " + std::to_string(width) + "x" + std::to_string(height) +
             " is larger than the GL allows (" + std::to_string(maxWidth) + "x" +
             std::to_string(maxHeight) + ")";
    return;
  }
  // Rows top first, as image files and terminals want them.
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  SetUpState(OffScreenProc, samples);
#endif
}

Renderer::Renderer(ProcAddress getProc, int width, int height)
    : width_(width), height_(height), onScreen_(true) {
  if (width <= 0 || height <= 0) {
    error_ =
        "window size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
    return;
  }
  // The window's framebuffer has the samples it was made with.
  SetUpState(getProc, 1);
}

void Renderer::SetUpState(ProcAddress getProc, int samples) {
  gl_ = std::make_unique<GlFunctions>();
  std::string missing;
  if (!gl_->Load(getProc, missing)) {
    error_ = "the GL has no " + missing;
    gl_.reset();
    return;
  }
  pacedDraws_ =
      gl_->HasFences() &&
      BinsWholeFrame(!onScreen_, reinterpret_cast<const char*>(gl_->GetString(GL_RENDERER)));
  gl_->Enable(GL_DEPTH_TEST);
  gl_->DepthFunc(GL_LEQUAL);
#ifndef NUV_RENDER_GLES
  // Points take their size from the shader (as they always do in GLSL ES).
  gl_->Enable(GL_PROGRAM_POINT_SIZE);
#endif
  // The overlays' programs, and the lit surface's, which every scene draws; the other
  // surface programs when first needed.
  overlayProgram_ = ShaderProgram::FromFiles(*gl_, kDialect, {"colour.glsl", "overlay.vert"},
                                             {"colour.glsl", "overlay.frag"}, error_);
  if (overlayProgram_)
    pointProgram_ = ShaderProgram::FromFiles(*gl_, kDialect, {"colour.glsl", "point.vert"},
                                             {"colour.glsl", "overlay.frag"}, error_);
  if (!pointProgram_ || UseSurface(MaterialOf(-1), -1) == nullptr) return;
  groundGrid_ = std::make_unique<GroundGrid>(*gl_);
  shadow_ = std::make_unique<ContactShadow>(*gl_);
  gizmo_ = std::make_unique<AxisGizmo>(*gl_);
  gl_->UseProgram(0);
  boundSurface_ = nullptr;
  gl_->GenVertexArrays(1, &modelArrays_);
  gl_->GenVertexArrays(1, &detailArrays_);
  gl_->GenVertexArrays(1, &pointArrays_);
  SetUpMultisampling(samples);
  if (gl_->GetError() != GL_NO_ERROR) error_ = "the GL failed to set up rendering";
}

Renderer::~Renderer() {
  if (gl_ && MakeCurrent(ownBuffer_.data())) {
    surfacePrograms_.clear();
    environment_.reset();
    overlayProgram_.reset();
    pointProgram_.reset();
    groundGrid_.reset();
    shadow_.reset();
    gizmo_.reset();
    DeleteArrays(lines_);
    for (unsigned* arrays : {&modelArrays_, &detailArrays_, &pointArrays_}) {
      if (*arrays != 0) gl_->DeleteVertexArrays(1, arrays);
    }
    if (modelBuffers_[0] != 0) gl_->DeleteBuffers(4, modelBuffers_);
    if (detailBuffers_[0] != 0) gl_->DeleteBuffers(2, detailBuffers_);
    if (pointBuffer_ != 0) gl_->DeleteBuffers(1, &pointBuffer_);
    if (!textures_.empty())
      gl_->DeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    if (behindTexture_ != 0) gl_->DeleteTextures(1, &behindTexture_);
    if (behindFramebuffer_ != 0) gl_->DeleteFramebuffers(1, &behindFramebuffer_);
    if (framebuffer_ != 0) gl_->DeleteFramebuffers(1, &framebuffer_);
    if (colourBuffer_ != 0) gl_->DeleteRenderbuffers(1, &colourBuffer_);
    if (depthBuffer_ != 0) gl_->DeleteRenderbuffers(1, &depthBuffer_);
  }
#ifndef NUV_RENDER_GLES
  if (context_ != nullptr) OSMesaDestroyContext(Context(context_));
#endif
}

void Renderer::DeleteArrays(MeshArrays& arrays) {
  if (arrays.vertexArray != 0) gl_->DeleteVertexArrays(1, &arrays.vertexArray);
  if (arrays.buffers[0] != 0) gl_->DeleteBuffers(2, arrays.buffers);
  arrays = MeshArrays{};
}

template <typename Corner>
void Renderer::UploadOverlay(MeshArrays& arrays, const std::vector<Corner>& corners,
                             const std::vector<std::uint32_t>& indices) {
  if (arrays.vertexArray == 0) {
    gl_->GenVertexArrays(1, &arrays.vertexArray);
    gl_->GenBuffers(2, arrays.buffers);
  }
  gl_->BindVertexArray(arrays.vertexArray);
  gl_->BindBuffer(GL_ARRAY_BUFFER, arrays.buffers[0]);
  gl_->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Corner)),
                  corners.empty() ? nullptr : corners.data(), GL_STATIC_DRAW);
  SetOverlayAttributes(*gl_);
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, arrays.buffers[1]);
  gl_->BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                  indices.empty() ? nullptr : indices.data(), GL_STATIC_DRAW);
  gl_->BindVertexArray(0);
  gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
  arrays.indexCount = indices.size();
}

bool Renderer::MakeCurrent(std::uint8_t* buffer) {
  // A window's context is its owner's to make current.
  if (onScreen_) return true;
#ifdef NUV_RENDER_GLES
  (void)buffer;
  return false;
#else
  if (!OSMesaMakeCurrent(Context(context_), buffer, GL_UNSIGNED_BYTE, width_, height_)) {
    error_ = "cannot make the off-screen GL context current (OSMesa)";
    return false;
  }
  return true;
#endif
}

void Renderer::SetUpMultisampling(int samples) {
  samples_ = 1;
  if (samples <= 1) return;
  GLint maxSamples = 0;
  gl_->GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  while (gl_->GetError() != GL_NO_ERROR) {
  }
  samples = std::min(samples, static_cast<int>(maxSamples));
  if (samples <= 1) return;
  // The window-system buffer of OSMesa has one sample: draw into a multisampled framebuffer
  // and resolve it into the caller's buffer at the end of each frame.
  gl_->GenFramebuffers(1, &framebuffer_);
  gl_->GenRenderbuffers(1, &colourBuffer_);
  gl_->GenRenderbuffers(1, &depthBuffer_);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
  gl_->RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width_, height_);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  gl_->RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width_,
                                      height_);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               colourBuffer_);
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  const bool complete = gl_->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete || gl_->GetError() != GL_NO_ERROR) {
    gl_->DeleteFramebuffers(1, &framebuffer_);
    gl_->DeleteRenderbuffers(1, &colourBuffer_);
    gl_->DeleteRenderbuffers(1, &depthBuffer_);
    framebuffer_ = colourBuffer_ = depthBuffer_ = 0;
    while (gl_->GetError() != GL_NO_ERROR) {
    }
    return;
  }
  samples_ = samples;
}

std::size_t Renderer::UploadCorners(const std::vector<model::Vertex>& vertices, bool textured,
                                    unsigned buffer, unsigned uvBuffer,
                                    std::vector<std::uint32_t>& shared,
                                    std::vector<std::uint32_t>& firsts, unsigned tangentBuffer) {
  // Equal vertices shared, so that each is lit once per frame: the software GL transforms and
  // lights vertices on one thread, and that is what costs most in a large model (a scene built
  // triangle by triangle holds each corner apart).
  model::VertexSharing::Shares shares = model::VertexSharing::Of(vertices);
  shared = std::move(shares.shared);
  firsts = std::move(shares.firsts);
  const std::size_t count = firsts.size();
  gl_->BindBuffer(GL_ARRAY_BUFFER, buffer);
  gl_->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(ModelVertex)), nullptr,
                  GL_STATIC_DRAW);
  std::vector<ModelVertex> piece;
  for (std::size_t at = 0; at < count; at += kUploadPiece) {
    const std::size_t end = std::min(count, at + kUploadPiece);
    piece.clear();
    for (std::size_t k = at; k < end; ++k) piece.push_back(Compact(vertices[firsts[k]]));
    gl_->BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(ModelVertex)),
                       static_cast<GLsizeiptr>(piece.size() * sizeof(ModelVertex)), piece.data());
  }
  // A model without textures keeps an empty coordinate buffer.
  if (uvBuffer != 0) {
    std::vector<float> uv;
    if (textured) {
      uv.reserve(count * 2);
      for (const std::uint32_t first : firsts)
        uv.insert(uv.end(), {vertices[first].uv[0], vertices[first].uv[1]});
    }
    gl_->BindBuffer(GL_ARRAY_BUFFER, uvBuffer);
    gl_->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uv.size() * sizeof(float)),
                    uv.empty() ? nullptr : uv.data(), GL_STATIC_DRAW);
  }
  if (tangentBuffer != 0) {
    std::vector<std::int16_t> tangents;
    tangents.reserve(count * 4);
    for (const std::uint32_t first : firsts)
      tangents.insert(tangents.end(), std::begin(vertices[first].tangent),
                      std::end(vertices[first].tangent));
    gl_->BindBuffer(GL_ARRAY_BUFFER, tangentBuffer);
    gl_->BufferData(GL_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(tangents.size() * sizeof(std::int16_t)),
                    tangents.empty() ? nullptr : tangents.data(), GL_STATIC_DRAW);
  }
  gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
  return count;
}

void Renderer::SetDetailLevel(const model::Scene& scene) {
  // The copy is of a model in one material (DetailLevel makes none of others).
  detailMaterial_ = scene.Materials().size() == 1 ? 0 : -1;
  for (int i = 0; i < 3; ++i) modelCentre_[i] = scene.Centre()[i];
  modelRadius_ = scene.Radius();
  detailIndexCount_ = 0;
  detailCell_ = 0.0f;
  // Fine enough for the samples at the model's nearest point as the start view frames it; a
  // closer view draws the model itself.
  const model::Camera start =
      scene.StartCamera(static_cast<float>(width_) / static_cast<float>(height_),
                        model::Scene::kElevationDegrees, 1.0f, look_.fieldOfView);
  const float cell = model::DetailLevel::CellFor(
      NearestDistance(modelCentre_, modelRadius_, glm::dvec3(ToVec(start.origin))),
      look_.fieldOfView, height_);
  std::vector<model::Vertex> vertices;
  std::vector<std::uint32_t> indices;
  if (!model::DetailLevel::Build(scene, cell, vertices, indices)) {
    if (detailBuffers_[0] != 0) gl_->DeleteBuffers(2, detailBuffers_);
    detailBuffers_[0] = detailBuffers_[1] = 0;
    return;
  }
  if (detailBuffers_[0] == 0) gl_->GenBuffers(2, detailBuffers_);
  std::vector<std::uint32_t> shared, firsts;
  UploadCorners(vertices, false, detailBuffers_[0], 0, shared, firsts);
  std::vector<model::Vertex>().swap(vertices);
  for (std::uint32_t& index : indices) index = shared[index];
  // The indices' buffer is the vertex array's: bound while it is.
  gl_->BindVertexArray(detailArrays_);
  SetModelAttributes(*gl_, detailBuffers_[0], 0);
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, detailBuffers_[1]);
  gl_->BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                  GL_STATIC_DRAW);
  gl_->BindVertexArray(0);
  detailIndexCount_ = indices.size();
  detailCell_ = cell;
}

void Renderer::SetScene(const model::Scene& scene) {
  if (!Ok() || !MakeCurrent(ownBuffer_.data())) return;
  // The model in buffer objects, drawn by index.
  if (!textures_.empty())
    gl_->DeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
  textures_.assign(scene.Textures().size(), 0);
  materials_ = scene.Materials();
  // The ranges' programs are chosen again for the new scene's.
  rangeSurfaces_.clear();
  // Which textures hold colours (sRGB: base colours and emission) and which numbers (linear:
  // metalness and roughness, normals, occlusion), and the sampler each takes (its first
  // material's).
  std::vector<bool> colours(textures_.size(), false);
  std::vector<const model::TextureSlot*> samplers(textures_.size(), nullptr);
  auto use = [&](int texture, const model::TextureSlot& slot, bool colour) {
    if (texture < 0 || static_cast<std::size_t>(texture) >= textures_.size()) return;
    const auto t = static_cast<std::size_t>(texture);
    if (colour) colours[t] = true;
    if (samplers[t] == nullptr) samplers[t] = &slot;
  };
  for (const model::Vertex& v : scene.Vertices()) {
    if (v.texture >= 0) use(v.texture, MaterialOf(v.material).baseColour, true);
  }
  for (const model::Material& m : materials_) {
    use(m.emission.texture, m.emission, true);
    use(m.metallicRoughness.texture, m.metallicRoughness, false);
    use(m.normal.texture, m.normal, false);
    use(m.occlusion.texture, m.occlusion, false);
    use(m.clearcoatMap.texture, m.clearcoatMap, false);
    use(m.clearcoatRoughnessMap.texture, m.clearcoatRoughnessMap, false);
    use(m.clearcoatNormal.texture, m.clearcoatNormal, false);
    use(m.thicknessMap.texture, m.thicknessMap, false);
  }
  if (!textures_.empty()) {
    gl_->GenTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    GLint maxSide = 0;
    gl_->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    for (std::size_t i = 0; i < textures_.size(); ++i) {
      const model::Texture& texture = scene.Textures()[i];
      gl_->BindTexture(GL_TEXTURE_2D, textures_[i]);
      gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // Within what this GL takes, as the import reduces them to what the output shows.
      model::Texture fitted;
      const bool fits = maxSide <= 0 || (texture.width <= maxSide && texture.height <= maxSide);
      if (!fits)
        fitted =
            model::MipmapChain::Fit(texture.rgba.data(), texture.width, texture.height, maxSide);
      const model::Texture* level = fits ? &texture : &fitted;
      if (!colours[i]) {
        // Numbers, not colours: as they are, the GL's mipmaps averaging them plainly.
        gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, level->width, level->height, 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, level->rgba.data());
        gl_->GenerateMipmap(GL_TEXTURE_2D);
        SetSampler(*gl_, samplers[i] != nullptr ? *samplers[i] : model::TextureSlot{});
        continue;
      }
      // As sRGB: the GL gives the shader linear values, and filters them so.
      gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, level->width, level->height, 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, level->rgba.data());
      // The smaller levels averaged in linear light, the colour being sRGB-encoded (the GL's own
      // would average the codes and darken fine patterns seen from afar); each made from the
      // one before and let go once the GL has it, so that only two are held at a time.
      model::Texture below;
      for (GLint l = 1; level->width > 1 || level->height > 1; ++l) {
        model::Texture next = model::MipmapChain::Half(*level);
        gl_->TexImage2D(GL_TEXTURE_2D, l, GL_SRGB8_ALPHA8, next.width, next.height, 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, next.rgba.data());
        below = std::move(next);
        level = &below;
      }
      SetSampler(*gl_, samplers[i] != nullptr ? *samplers[i] : model::TextureSlot{});
    }
    gl_->BindTexture(GL_TEXTURE_2D, 0);
  }
  // The coarser copy first, while nothing else is made: its making needs memory of its own,
  // given back before the model's copies are made (the allocator would otherwise keep what was
  // freed in pieces).
  SetDetailLevel(scene);
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
  // One copy at a time beside the scene: the shared vertices go to the GL and are let go before
  // the indices are made.
  const bool textured = !scene.Textures().empty();
  struct {
    std::vector<std::uint32_t> shared, firsts;
  } shared;
  if (modelBuffers_[0] == 0) gl_->GenBuffers(4, modelBuffers_);
  // Tangents only for the normal maps of a textured model whose file gives them.
  modelTangents_ = textured && std::any_of(scene.Vertices().begin(), scene.Vertices().end(),
                                           [](const model::Vertex& v) { return v.HasTangent(); });
  UploadCorners(scene.Vertices(), textured, modelBuffers_[0], modelBuffers_[2], shared.shared,
                shared.firsts, modelTangents_ ? modelBuffers_[3] : 0);
  // Vertices that were all distinct keep their numbers: an untextured model's indices then go
  // to the GL as the scene holds them, without a copy.
  const bool same = shared.firsts.size() == scene.Vertices().size();
  // A model in one material and texture (most single-material files) is one range: its indices
  // need no copy to be grouped.
  const std::vector<model::Vertex>& vertices = scene.Vertices();
  const std::vector<std::uint32_t>& sceneIndices = scene.Indices();
  const auto sameRange = [&](std::size_t corner) {
    const model::Vertex& a = vertices[sceneIndices[corner]];
    const model::Vertex& b = vertices[sceneIndices[0]];
    return a.material == b.material && a.texture == b.texture;
  };
  bool oneRange = true;
  for (std::size_t t = 0; t < sceneIndices.size() && oneRange; t += 3) oneRange = sameRange(t);
  const bool grouped = (textured || !materials_.empty()) && !oneRange;
  std::vector<std::uint32_t> indices;
  if (!same || grouped) {
    indices.resize(scene.Indices().size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = shared.shared[scene.Indices()[i]];
  }
  std::vector<std::uint32_t>().swap(shared.shared);
  if (grouped) {
    GroupByMaterial(scene.Vertices(), shared.firsts, indices, scene.Textures().size(),
                    materials_.size(), ranges_);
  } else {
    const vec3 centre = scene.Centre();
    const model::Vertex* first = sceneIndices.empty() ? nullptr : &vertices[sceneIndices[0]];
    const auto valid = [](int index, std::size_t count) {
      return index >= 0 && static_cast<std::size_t>(index) < count ? index : -1;
    };
    ranges_.assign(1, {first != nullptr ? valid(first->material, materials_.size()) : -1,
                       first != nullptr ? valid(first->texture, textures_.size()) : -1,
                       0,
                       {centre.x, centre.y, centre.z}});
  }
  std::vector<std::uint32_t>().swap(shared.firsts);
  const std::vector<std::uint32_t>& upload = same && !grouped ? scene.Indices() : indices;
  gl_->BindVertexArray(modelArrays_);
  SetModelAttributes(*gl_, modelBuffers_[0], textured ? modelBuffers_[2] : 0,
                     modelTangents_ ? modelBuffers_[3] : 0);
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, modelBuffers_[1]);
  gl_->BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(upload.size() * sizeof(std::uint32_t)),
                  upload.empty() ? nullptr : upload.data(), GL_STATIC_DRAW);
  gl_->BindVertexArray(0);
  modelIndexCount_ = upload.size();
  denseModel_ = modelIndexCount_ / 3 >= kDenseTriangles;
  std::vector<std::uint32_t>().swap(indices);
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif

  // Points and segments unlit: the points as the scene holds them, the segments widened by
  // the overlay shader.
  pointCount_ = scene.Points().size();
  if (pointBuffer_ == 0) gl_->GenBuffers(1, &pointBuffer_);
  gl_->BindVertexArray(pointArrays_);
  gl_->BindBuffer(GL_ARRAY_BUFFER, pointBuffer_);
  gl_->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pointCount_ * sizeof(model::Vertex)),
                  pointCount_ > 0 ? scene.Points().data() : nullptr, GL_STATIC_DRAW);
  SetAttribute(*gl_, kPosition, 3, GL_FLOAT, false, sizeof(model::Vertex),
               offsetof(model::Vertex, position));
  SetAttribute(*gl_, kColour, 3, GL_FLOAT, false, sizeof(model::Vertex),
               offsetof(model::Vertex, colour));
  gl_->BindVertexArray(0);
  gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
  {
    Overlay segments;
    const std::vector<model::Vertex>& ends = scene.Lines();
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
      segments.AddSegment(ToVec(ends[i].position), ToVec(ends[i + 1].position),
                          ToVec(ends[i].colour), ToVec(ends[i + 1].colour));
    }
    UploadOverlay(lines_, segments.corners, segments.indices);
  }
  // Sparse clouds in larger dots than dense ones, so that both read as a shape: about a third
  // of the spacing the points would have spread over the image, within 2 to 8 pixels.
  if (pointCount_ > 0) {
    const float spacing =
        static_cast<float>(std::min(width_, height_)) / std::sqrt(static_cast<float>(pointCount_));
    pointSize_ = std::clamp(spacing / 3.0f, 2.0f, 8.0f);
  }

  SetSurroundings(scene);
}

void Renderer::SetUp(const model::Scene& scene) {
  if (!Ok() || !MakeCurrent(ownBuffer_.data())) return;
  SetSurroundings(scene);
}

void Renderer::SetSurroundings(const model::Scene& scene) {
  upAxis_ = scene.UpAxis();
  upSign_ = scene.GetUp().Sign();
  lights_.Place(scene.Up(), scene.Front(), scene.Right());
  // Rows: the scene's right, up and front, which the environment's +X, +Y and +Z are.
  environmentFromWorld_ = glm::transpose(glm::mat3(scene.Right(), scene.Up(), scene.Front()));
  ground_ = scene.Ground();
  groundGrid_->Place(upAxis_, ground_, scene.Centre(), scene.Radius());
  shadow_->Place(upAxis_, upSign_, ground_, scene.Min(), scene.Max());
  for (int i = 0; i < 3; ++i) {
    sceneMin_[i] = scene.Min()[i];
    sceneMax_[i] = scene.Max()[i];
  }
  sceneRadius_ = scene.Radius();
  hasScene_ = gl_->GetError() == GL_NO_ERROR;
  if (!hasScene_) error_ = "the GL failed to take the scene";
}

void Renderer::DepthExtent(float (&centre)[3], float& radius) const {
  // Near and far planes come from a box round everything the look draws.
  vec3 lo = ToVec(sceneMin_), hi = ToVec(sceneMax_);
  if (look_.grid) {
    lo = glm::min(lo, groundGrid_->Min());
    hi = glm::max(hi, groundGrid_->Max());
  }
  if (look_.shadow == Shadow::Soft) {
    lo = glm::min(lo, shadow_->Min());
    hi = glm::max(hi, shadow_->Max());
  }
  const vec3 middle = (lo + hi) * 0.5f;
  for (int i = 0; i < 3; ++i) centre[i] = middle[i];
  // In double: a float's squares overflow for a diagonal beyond about 1e19. Everything drawn is
  // in it, so it is never smaller than the model.
  radius = std::max(static_cast<float>(glm::length(glm::dvec3(hi) - glm::dvec3(lo)) * 0.5),
                    sceneRadius_);
}

void Renderer::CaptureShadow() {
  std::string error;
  if (!shadow_->BeginCapture(error)) {
    if (!error.empty()) error_ = error;
    return;
  }
  if (modelIndexCount_ > 0) {
    gl_->BindVertexArray(modelArrays_);
    FenceRing fences;
    DrawIndices(0, modelIndexCount_, fences);
    for (GLsync fence : {fences.older, fences.newer}) {
      if (fence != nullptr) gl_->DeleteSync(fence);
    }
    gl_->BindVertexArray(0);
  }
  shadow_->EndCapture();
}

const model::Material& Renderer::MaterialOf(int index) const {
  static const model::Material kDefault;
  return index >= 0 && static_cast<std::size_t>(index) < materials_.size()
             ? materials_[static_cast<std::size_t>(index)]
             : kDefault;
}

void Renderer::DrawModel(bool detail, const glm::mat4& view) {
  opaqueRuns_.clear();
  blendedRuns_.clear();
  if (modelIndexCount_ == 0) return;
  const vec3 centre = ToVec(modelCentre_);
  detailRange_[0] = {detailMaterial_, -1, 0, {centre.x, centre.y, centre.z}};
  SortRuns(detail ? std::span<const DrawRange>(detailRange_) : std::span<const DrawRange>(ranges_),
           detail, detail ? detailIndexCount_ : modelIndexCount_, view);
  gl_->BindVertexArray(detail ? detailArrays_ : modelArrays_);
  DrawOpaqueRuns();
  gl_->BindVertexArray(0);
}

void Renderer::DrawBlendedModel(bool detail) {
  if (blendedRuns_.empty()) return;
  // What the passes between the model's two halves bound is not the model's.
  boundSurface_ = nullptr;
  lastMaterial_ = {};
  if (std::any_of(blendedRuns_.begin(), blendedRuns_.end(), [this](const DrawRun& run) {
        return MaterialUniforms::ShowsBehind(MaterialOf(run.range->material));
      }))
    CopyBehind();
  gl_->BindVertexArray(detail ? detailArrays_ : modelArrays_);
  DrawBlendedRuns();
  gl_->BindVertexArray(0);
}

void Renderer::SortRuns(std::span<const DrawRange> ranges, bool detail, std::size_t indexCount,
                        const glm::mat4& view) {
  using Run = DrawRun;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    const std::size_t end = r + 1 < ranges.size() ? ranges[r + 1].first : indexCount;
    if (end <= ranges[r].first) continue;
    const float depth = (view * glm::vec4(ToVec(ranges[r].centre), 1.0f)).z;
    (MaterialOf(ranges[r].material).Blended() ? blendedRuns_ : opaqueRuns_)
        .push_back({&ranges[r], end - ranges[r].first, depth, detail ? ranges_.size() : r});
  }
  // What lies behind first, so that what is in front blends over it.
  std::stable_sort(blendedRuns_.begin(), blendedRuns_.end(),
                   [](const Run& a, const Run& b) { return a.depth < b.depth; });
}

bool Renderer::DrawOne(const DrawRun& run, FenceRing& fences) {
  if (UseSurface(MaterialOf(run.range->material), run.range->texture, RangeSurface(run.slot)) ==
      nullptr)
    return false;
  DrawIndices(run.range->first, run.count, fences);
  return true;
}

void Renderer::EndRuns(FenceRing& fences) {
  for (GLsync fence : {fences.older, fences.newer}) {
    if (fence != nullptr) gl_->DeleteSync(fence);
  }
  if (textures_.empty()) return;
  // The material's units only: the environment's stay bound for the frame.
  for (const int unit :
       {MaterialUniforms::kBaseColour, MaterialUniforms::kMetalRough, MaterialUniforms::kNormal,
        MaterialUniforms::kOcclusion, MaterialUniforms::kEmissive, MaterialUniforms::kClearcoat,
        MaterialUniforms::kClearcoatRough, MaterialUniforms::kClearcoatNormal,
        MaterialUniforms::kThickness}) {
    gl_->ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    gl_->BindTexture(GL_TEXTURE_2D, 0);
  }
  gl_->ActiveTexture(GL_TEXTURE0);
}

void Renderer::DrawOpaqueRuns() {
  FenceRing fences;
  for (const DrawRun& run : opaqueRuns_) {
    // One-sided surfaces show only their fronts.
    if (MaterialOf(run.range->material).doubleSided == 0) {
      gl_->Enable(GL_CULL_FACE);
      gl_->CullFace(GL_BACK);
    }
    const bool drawn = DrawOne(run, fences);
    gl_->Disable(GL_CULL_FACE);
    if (!drawn) break;
  }
  EndRuns(fences);
}

void Renderer::DrawBlendedRuns() {
  FenceRing fences;
  // Blended over what is drawn, hiding nothing behind it; a two-sided surface's far side
  // first, then its near side. Premultiplied (surface.frag), so that a transmissive surface
  // keeps its highlights whole over the picture behind it.
  gl_->Enable(GL_BLEND);
  gl_->BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl_->DepthMask(GL_FALSE);
  gl_->Enable(GL_CULL_FACE);
  for (const DrawRun& run : blendedRuns_) {
    // A solid's (a transmissive volume's) far side shows only the picture behind, which its near
    // side shows again over it.
    const model::Material& material = MaterialOf(run.range->material);
    const bool solid = material.transmission > 0.0f && material.thickness > 0.0f;
    if (material.doubleSided != 0 && !solid) {
      gl_->CullFace(GL_FRONT);
      if (!DrawOne(run, fences)) break;
    }
    gl_->CullFace(GL_BACK);
    if (!DrawOne(run, fences)) break;
  }
  gl_->Disable(GL_CULL_FACE);
  gl_->DepthMask(GL_TRUE);
  gl_->Disable(GL_BLEND);
  EndRuns(fences);
}

void Renderer::CopyBehind() {
  // The frame's picture so far, resolved into a mipmapped texture of its size: its levels are
  // what rough transmission blurs it by.
  if (behindTexture_ == 0) {
    gl_->GenTextures(1, &behindTexture_);
    gl_->GenFramebuffers(1, &behindFramebuffer_);
  }
  gl_->ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + MaterialUniforms::kBehind));
  gl_->BindTexture(GL_TEXTURE_2D, behindTexture_);
  if (behindSize_[0] != width_ || behindSize_[1] != height_) {
    // A copy out of a multisampled framebuffer is in its format under GL ES: a page's may have
    // no alpha (the background is then opaque, which RGB's alpha of 1 says).
    GLint alphaBits = 8;
#ifdef NUV_RENDER_GLES
    if (framebuffer_ == 0) gl_->GetIntegerv(GL_ALPHA_BITS, &alphaBits);
#endif
    const bool alpha = alphaBits > 0;
    gl_->TexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, width_, height_, 0,
                    alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, behindFramebuffer_);
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, behindTexture_,
                              0);
    behindSize_[0] = width_;
    behindSize_[1] = height_;
  }
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, behindFramebuffer_);
  gl_->BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl_->GenerateMipmap(GL_TEXTURE_2D);
  gl_->ActiveTexture(GL_TEXTURE0);
}

void Renderer::DrawIndices(std::size_t first, std::size_t count, FenceRing& fences) {
  const std::size_t end = first + count;
  const std::size_t step = pacedDraws_ ? chunkIndices_ : count;
  for (std::size_t at = first, n = 0; at < end; at += n) {
    n = std::min(step, end - at);
    gl_->DrawElements(GL_TRIANGLES, static_cast<GLsizei>(n), GL_UNSIGNED_INT,
                      BufferOffset(at * sizeof(std::uint32_t)));
    if (!pacedDraws_) continue;
    // The fence sends what was set up so far to the rasteriser; waiting for the one before the
    // last leaves that draw and this one queued while the next is set up.
    GLsync fence = gl_->FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fences.older != nullptr) {
      gl_->ClientWaitSync(fences.older, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
      gl_->DeleteSync(fences.older);
    }
    fences.older = fences.newer;
    fences.newer = fence;
  }
}

Renderer::SurfaceChoice Renderer::ChooseSurface(const model::Material& material, int texture) {
  SurfaceChoice choice;
  const bool unlit = look_.shading == Shading::Unlit || material.unlit != 0;
  choice.environment = !unlit && look_.lighting == Lighting::Environment && environment_;
  // The technical look's light at the corners as asked; the environment's too where the model is
  // dense enough that its corners are about as fine as its pixels. A transmissive surface is lit
  // per pixel, which is where it finds what is behind it.
  const bool corners = !unlit && look_.shading == Shading::Lit &&
                       (!choice.environment || denseModel_) && !(material.transmission > 0.0f);
  choice.maps =
      MaterialUniforms::MapsOf(material, texture >= 0, modelBuffers_[2] != 0 && !textures_.empty(),
                               choice.environment && !corners, modelTangents_);
  std::string defines = MaterialUniforms::Defines(material, choice.maps);
  if (unlit) defines += "#define NUV_UNLIT\n";
  if (choice.environment) defines += "#define NUV_ENVIRONMENT\n";
  if (corners) defines += "#define NUV_CORNER_LIGHT\n";
  if (look_.toneMapping == ToneMapping::Aces) defines += "#define NUV_TONE_ACES\n";
  if (look_.toneMapping == ToneMapping::None) defines += "#define NUV_TONE_NONE\n";
  std::unique_ptr<ShaderProgram>& program = surfacePrograms_[defines];
  if (!program) {
    program = ShaderProgram::FromFiles(
        *gl_, kDialect,
        {"colour.glsl", "tonemap.glsl", "lights.glsl", "environment.glsl", "surface.vert"},
        {"colour.glsl", "tonemap.glsl", "lights.glsl", "material.glsl", "environment.glsl",
         "surface.frag"},
        error_, defines);
    if (!program) {
      surfacePrograms_.erase(defines);
      return choice;
    }
    program->Use();
    MaterialUniforms::SetUnits(*gl_, *program);
    EnvironmentLight::SetUnits(*gl_, *program);
    boundSurface_ = nullptr;
  }
  choice.program = program.get();
  return choice;
}

const Renderer::SurfaceChoice& Renderer::RangeSurface(std::size_t slot) {
  // What a range's program depends on besides its material: the look's lighting, shading and
  // tone mapping, and whether the environment's light is there.
  const SurfaceLook now{look_.shading, look_.lighting, look_.toneMapping, environment_ != nullptr};
  if (!(now == surfaceLook_)) {
    surfaceLook_ = now;
    rangeSurfaces_.assign(ranges_.size() + 1, SurfaceChoice{});
  }
  if (rangeSurfaces_.size() != ranges_.size() + 1)
    rangeSurfaces_.assign(ranges_.size() + 1, SurfaceChoice{});
  SurfaceChoice& choice = rangeSurfaces_[slot];
  if (choice.program == nullptr) {
    const DrawRange& range = slot < ranges_.size() ? ranges_[slot] : detailRange_[0];
    choice = ChooseSurface(MaterialOf(range.material), range.texture);
  }
  return choice;
}

ShaderProgram* Renderer::UseSurface(const model::Material& material, int texture) {
  return UseSurface(material, texture, ChooseSurface(material, texture));
}

ShaderProgram* Renderer::UseSurface(const model::Material& material, int texture,
                                    const SurfaceChoice& choice) {
  if (choice.program == nullptr) return nullptr;
  ShaderProgram* const program = choice.program;
  const bool environment = choice.environment;
  const MaterialUniforms::Maps& maps = choice.maps;
  if (boundSurface_ != program) {
    boundSurface_ = program;
    program->Use();
  }
  if (std::find(framedSurfaces_.begin(), framedSurfaces_.end(), program) == framedSurfaces_.end()) {
    framedSurfaces_.push_back(program);
    gl_->UniformMatrix4fv(program->Uniform("uView"), 1, GL_FALSE, frame_.view);
    gl_->UniformMatrix4fv(program->Uniform("uProjection"), 1, GL_FALSE, frame_.projection);
    gl_->Uniform3fv(program->Uniform("uLightDirection"), 2, &frame_.toLights[0][0]);
    gl_->Uniform3fv(program->Uniform("uHalfway"), 2, &frame_.halfway[0][0]);
    gl_->Uniform3fv(program->Uniform("uLightColour"), 2, glm::value_ptr(StudioLights::kColour[0]));
    gl_->Uniform3fv(program->Uniform("uAmbient"), 1, glm::value_ptr(StudioLights::kAmbient));
    gl_->Uniform1f(program->Uniform("uSpecular"), StudioLights::kSpecular);
    gl_->Uniform1f(program->Uniform("uExposure"), frame_.exposure);
    gl_->Uniform4fv(program->Uniform("uViewRay"), 1, frame_.viewRay);
    gl_->Uniform1f(program->Uniform("uBehindLevels"), frame_.behindLevels);
    if (environment) environment_->SetUniforms(*program, frame_.environmentFromEye);
  }
  // A range in the material the program had last in this frame (the axes' tips and an
  // untextured model, most often) sets nothing again.
  if (lastMaterial_.program != program || lastMaterial_.material != &material ||
      lastMaterial_.texture != texture) {
    MaterialUniforms::Set(*gl_, *program, material, maps, texture, textures_);
    lastMaterial_ = {program, &material, texture};
  }
  return program;
}

bool Renderer::PrepareEnvironment(std::string& error) {
  if (look_.lighting != Lighting::Environment) return true;
  const std::string source = look_.environment.empty() ? std::string(1, '\0') : look_.environment;
  if (environment_ && environmentSource_ == source) return true;
  environment_.reset();
  environmentSource_.clear();
  std::optional<EnvironmentMap> map;
  if (look_.environment.empty()) {
    map = EnvironmentMap::Studio();
  } else {
    map = EnvironmentMap::FromFile(look_.environment, error);
    if (!map) return false;
  }
  environment_ = std::make_unique<EnvironmentLight>(*gl_, *map);
  if (!environment_->Ok()) {
    environment_.reset();
    error = "the GL failed to take the environment's light";
    return false;
  }
  environmentSource_ = source;
  return true;
}

void Renderer::DrawOverlay(const ShaderProgram& program, const MeshArrays& arrays, float width) {
  if (arrays.indexCount == 0) return;
  gl_->Uniform1f(program.Uniform("uWidth"), width);
  gl_->BindVertexArray(arrays.vertexArray);
  gl_->DrawElements(GL_TRIANGLES, static_cast<GLsizei>(arrays.indexCount), GL_UNSIGNED_INT,
                    BufferOffset(0));
  gl_->BindVertexArray(0);
}

void Renderer::DrawPointsAndLines(const float* viewProjection) {
  if (lines_.indexCount > 0) {
    overlayProgram_->Use();
    DrawOverlay(*overlayProgram_, lines_, kSegmentWidth);
  }
  if (pointCount_ == 0) return;
  pointProgram_->Use();
  gl_->UniformMatrix4fv(pointProgram_->Uniform("uViewProjection"), 1, GL_FALSE, viewProjection);
  gl_->Uniform1f(pointProgram_->Uniform("uPointSize"), pointSize_);
  gl_->BindVertexArray(pointArrays_);
  gl_->DrawArrays(GL_POINTS, 0, static_cast<GLsizei>(pointCount_));
  gl_->BindVertexArray(0);
}

std::vector<std::uint8_t> Renderer::Render(const model::Camera& camera) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) *
                                 static_cast<std::size_t>(height_) * 4);
  std::string error;
  if (!Render(camera, rgba, error)) return {};
  return rgba;
}

bool Renderer::Render(const model::Camera& camera, std::span<std::uint8_t> rgba,
                      std::string& lastError) {
  if (!Ok()) {
    lastError = error_.empty() ? "the renderer is not set up" : error_;
    return false;
  }
  if (onScreen_ && !rgba.empty()) {
    lastError = "a renderer of a window draws into the window, not into a buffer";
    return false;
  }
  if (!onScreen_ &&
      rgba.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
    lastError = "the image buffer holds " + std::to_string(rgba.size()) + " bytes, not " +
                std::to_string(width_) + "x" + std::to_string(height_) + "x4";
    return false;
  }
  // The view in double, from the eye and the sight's direction: eye + sight in float rounds
  // back to the eye once the eye is 2^23 times as far out as the sight is long, and the view
  // then looks nowhere.
  const glm::dvec3 eye(ToVec(camera.origin));
  glm::dvec3 sight(ToVec(camera.sight));
  glm::dvec3 up(ToVec(camera.up));
  if (!Finite(ToVec(camera.origin)) || !Finite(ToVec(camera.sight)) || !Finite(ToVec(camera.up)) ||
      !std::isfinite(camera.focus)) {
    lastError = "the camera has a value that is not finite";
    return false;
  }
  if (!(glm::length(sight) > 0.0)) {
    lastError = "the camera's sight direction is zero";
    return false;
  }
  sight = glm::normalize(sight);
  // An up direction along the sight (or zero) leaves the roll open: take any perpendicular.
  const double upLength = glm::length(up);
  up = up - glm::dot(up, sight) * sight;
  if (!(glm::length(up) > 1e-6 * upLength)) {
    up = std::fabs(sight.z) < 0.9 ? glm::dvec3(0, 0, 1) : glm::dvec3(1, 0, 0);
    up = up - glm::dot(up, sight) * sight;
  }
  up = glm::normalize(up);

  if (!MakeCurrent(rgba.data())) {
    lastError = error_;
    return false;
  }
  if (!PrepareEnvironment(lastError)) return false;
  drewCoarseCopy_ = false;
  // The model stays where it is in the world: its shadow is captured once a scene and placing.
  if (hasScene_ && look_.shadow == Shadow::Soft && shadow_->Stale()) CaptureShadow();
  if (framebuffer_ != 0) gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl_->Viewport(0, 0, width_, height_);
  // Premultiplied, so that what is blended over a background that is not opaque keeps its own
  // colour (Unpremultiply takes the frame back to straight alpha).
  const float backgroundAlpha = std::clamp(look_.background[3], 0.0f, 1.0f);
  gl_->ClearColor(look_.background[0] * backgroundAlpha, look_.background[1] * backgroundAlpha,
                  look_.background[2] * backgroundAlpha, backgroundAlpha);
  gl_->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  float extentCentre[3], extentRadius = 1.0f;
  DepthExtent(extentCentre, extentRadius);
  const double distance = glm::length(glm::dvec3(ToVec(extentCentre)) - eye);
  const double farPlane = (distance + extentRadius) * 1.01;
  double nearPlane = std::max(distance - extentRadius, farPlane * 1e-3);
  // The target is in view however close it is.
  if (camera.focus > 0.0f) nearPlane = std::min(nearPlane, camera.focus * 0.5);
  nearPlane = std::max(nearPlane, farPlane * 1e-5);

  const double aspect = static_cast<double>(width_) / static_cast<double>(height_);
  const glm::dmat4 projectionD =
      glm::perspective(glm::radians(double{look_.fieldOfView}), aspect, nearPlane, farPlane);
  // The turn about the eye, then the shift to it, multiplied out in double: the GL takes the
  // world as seen from the eye.
  const glm::dmat4 viewD =
      glm::lookAt(glm::dvec3(0.0), sight, up) * glm::translate(glm::dmat4(1.0), -eye);
  const glm::mat4 projection(projectionD), view(viewD);
  const glm::mat4 viewProjection(projectionD * viewD);

  if (hasScene_) {
    overlayProgram_->Use();
    gl_->UniformMatrix4fv(overlayProgram_->Uniform("uViewProjection"), 1, GL_FALSE,
                          glm::value_ptr(viewProjection));
    gl_->Uniform2f(overlayProgram_->Uniform("uViewport"), static_cast<float>(width_),
                   static_cast<float>(height_));
    gl_->Uniform1f(overlayProgram_->Uniform("uNear"), static_cast<float>(nearPlane));

    const std::array<vec3, 2> toLights =
        lights_.EyeDirections(view, look_.lights == Lights::WithCamera);
    const std::array<vec3, 2> halfway = StudioLights::Halfway(toLights);
    std::memcpy(frame_.view, glm::value_ptr(view), sizeof(frame_.view));
    std::memcpy(frame_.projection, glm::value_ptr(projection), sizeof(frame_.projection));
    for (int i = 0; i < 2; ++i) {
      for (int k = 0; k < 3; ++k) {
        frame_.toLights[i][k] = toLights[i][k];
        frame_.halfway[i][k] = halfway[i][k];
      }
    }
    // The environment turned about the scene's up axis, in the scene or with the camera (which
    // then sees it as from the start view's side).
    const float turn = glm::radians(look_.environmentRotation);
    const glm::mat3 rotation(glm::rotate(glm::mat4(1.0f), -turn, vec3(0.0f, 1.0f, 0.0f)));
    const glm::mat3 environmentFromEye =
        look_.lights == Lights::WithCamera
            ? rotation
            : rotation * environmentFromWorld_ * glm::transpose(glm::mat3(view));
    std::memcpy(frame_.environmentFromEye, glm::value_ptr(environmentFromEye),
                sizeof(frame_.environmentFromEye));
    frame_.exposure = std::exp2(std::isfinite(look_.exposure) ? look_.exposure : 0.0f);
    // The eye's ray through a pixel (at depth -1), from the pixel's place in the framebuffer.
    frame_.viewRay[0] = 2.0f / (static_cast<float>(width_) * projection[0][0]);
    frame_.viewRay[1] = 2.0f / (static_cast<float>(height_) * projection[1][1]);
    frame_.viewRay[2] = -1.0f / projection[0][0];
    frame_.viewRay[3] = -1.0f / projection[1][1];
    frame_.behindLevels = std::floor(std::log2(static_cast<float>(std::max(width_, height_))));
    if (environment_ && look_.lighting == Lighting::Environment) environment_->Bind();
    boundSurface_ = nullptr;
    framedSurfaces_.clear();
    lastMaterial_ = {};
    UseSurface(MaterialOf(-1), -1);
    // The coarser copy while the view's samples at the model's nearest point are no finer than
    // its cells.
    const float nearest = NearestDistance(modelCentre_, modelRadius_, eye);
    drewCoarseCopy_ =
        detailIndexCount_ > 0 &&
        model::DetailLevel::CellFor(nearest, look_.fieldOfView, height_) >= detailCell_;
    DrawModel(drewCoarseCopy_, view);
    DrawPointsAndLines(glm::value_ptr(viewProjection));
    // After the opaque model, which hides what of them is behind it, and before its blended
    // surfaces, which show them through: the shadow (only from above the ground, as the ground
    // is not there to see from below) and the grid over it; the gizmo over everything.
    std::string error;
    const bool above = (eye[upAxis_] - ground_) * upSign_ > 0.0;
    bool drawn = true;
    if (look_.shadow == Shadow::Soft && above)
      drawn = shadow_->Draw(glm::value_ptr(viewProjection), look_.background[3] < 1.0f, error);
    if (drawn && look_.grid)
      drawn = groundGrid_->Draw(glm::value_ptr(viewProjection), width_, height_,
                                static_cast<float>(nearPlane), error);
    if (drawn) DrawBlendedModel(drewCoarseCopy_);
    if (drawn && look_.axes) drawn = gizmo_->Draw(view, width_, height_, error);
    gl_->UseProgram(0);
    if (!drawn) {
      lastError = error;
      return false;
    }
  }

  if (framebuffer_ != 0) {
    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_->BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // OSMesa copies the picture into the caller's buffer when the frame is finished; a window's
  // is finished by its owner's buffer swap.
  if (!onScreen_) gl_->Finish();
  if (gl_->GetError() != GL_NO_ERROR) {
    lastError = "the GL failed to draw the frame";
    return false;
  }
  if (!onScreen_) Unpremultiply(rgba);
  return true;
}

void Renderer::Unpremultiply(std::span<std::uint8_t> rgba) const {
  if (!(look_.background[3] < 1.0f)) return;
  const std::uint8_t background[3] = {ColourByte(look_.background[0]),
                                      ColourByte(look_.background[1]),
                                      ColourByte(look_.background[2])};
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    if (alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      // Where nothing was drawn the background's own colour, as an opaque one would show it.
      rgba[i + c] =
          alpha == 0
              ? background[c]
              : static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + alpha / 2) / alpha));
    }
  }
}

void Renderer::Resize(int width, int height) {
  if (!onScreen_ || width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
}

bool Renderer::ReadWindow(std::span<std::uint8_t> rgba) {
  if (!onScreen_ || !gl_ ||
      rgba.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4)
    return false;
  gl_->PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_->ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The GL's rows run bottom first.
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> swap(row);
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = rgba.data() + static_cast<std::size_t>(top) * row;
    std::uint8_t* b = rgba.data() + static_cast<std::size_t>(bottom) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  Unpremultiply(rgba);
  return gl_->GetError() == GL_NO_ERROR;
}

}  // namespace nuvhost::render
