#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <glm/mat3x3.hpp>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/Camera.h"
#include "model/Scene.h"
#include "render/MaterialUniforms.h"
#include "render/StudioLights.h"

namespace nuvhost::render {

struct GlFunctions;
class AxisGizmo;
class ContactShadow;
class EnvironmentLight;
class GroundGrid;
class ShaderProgram;

// Draws a scene off screen through Mesa's software GL (a 3.3 core context), or in a window's
// context: shaded and lit by shaders in linear light in each surface's metallic-roughness
// material, by a headlight or an environment's image-based light, transparent surfaces blended
// after the opaque ones (back to front), tone mapped and encoded to sRGB once, depth tested, in
// a look (Look): the technical one's fading ground grid (GroundGrid) and corner axis gizmo
// (AxisGizmo), or the studio one's contact shadow (ContactShadow), seen through a
// perspective camera. Needs no display and no GPU. One GL context per renderer, made current
// for each call. Mesa gives renderers of one image size a shared window buffer, so use all
// renderers from one thread. The first frame is slow (the GL compiles its shaders then): draw
// one before timing matters.
class Renderer {
 public:
  // Where the two lights (or the environment) are: with the camera (the model seems to turn
  // under fixed studio lights) or in the scene (the camera goes round a lit scene).
  enum class Lights { WithCamera, InScene };
  // Lit: the technical view's lights (StudioLights) worked out at the corners, as a software GL
  // affords at the cost of its fixed-function lighting, tone mapped; the environment's light
  // is worked out at each pixel, but at the corners of a dense model (kDenseTriangles).
  // LitPerPixel: the same worked out at each pixel, finer in the highlights of coarse curved
  // surfaces and on a software GL dearer (about half as much again for a small scene). Unlit: each
  // surface in its base colour (vertex colour times texture) as it is, as a check of a model's
  // colours.
  enum class Shading { Lit, LitPerPixel, Unlit };
  // The curve from linear light to the frame's range: Khronos PBR Neutral, ACES (filmic), or
  // none (clipped).
  enum class ToneMapping { Neutral, Aces, None };
  // Image-based light from a studio environment (materials in full: metalness, roughness, normal
  // and occlusion maps), or the technical view's simple lights (StudioLights, by `shading`).
  enum class Lighting { Environment, Headlight };
  // A soft contact shadow of the model on the ground, or none.
  enum class Shadow { Soft, Off };
  // What frames look like besides the scene, the camera and the environment's file: plain
  // values, which may be copied as bytes (the recording's render processes are sent them so).
  struct LookValues {
    // RGBA, sRGB-encoded as the frame is (the frame's encoding of the colour in linear light is
    // the colour itself); alpha 0 for a transparent one.
    float background[4] = {0.13f, 0.14f, 0.17f, 1.0f};
    float fieldOfView = model::Scene::kFieldOfViewDegrees;  // vertical, in degrees
    Lights lights = Lights::InScene;
    Shading shading = Shading::Lit;
    ToneMapping toneMapping = ToneMapping::Neutral;
    float exposure = 0.0f;  // EV: the linear colour is scaled by 2^exposure before tone mapping
    Lighting lighting = Lighting::Headlight;
    float environmentRotation = 0.0f;  // degrees about the scene's up axis
    Shadow shadow = Shadow::Off;
    bool grid = true;  // the fading ground grid
    bool axes = true;  // the corner axis gizmo
  };
  // What frames look like besides the scene and the camera.
  struct Look : LookValues {
    // A Radiance .hdr file (equirectangular); empty: the built-in studio environment made by
    // code. A file that cannot be read fails the frame, naming it.
    std::string environment;

    // What people share: environment light, a soft contact shadow, no grid or axes, on a
    // neutral light background.
    static Look Studio();
    // The view of a design application: the simple lights, the grid and the gizmo, no shadow,
    // on a dark blue-grey.
    static Look Technical() { return {}; }
  };

  // samples > 1 asks for that much multisampling; the renderer falls back to none where the GL
  // cannot give it. On failure Ok() is false and Error() says why.
  Renderer(int width, int height, int samples = 4);
  // Draws into the default framebuffer of the GL context current on this thread (a window's,
  // made current by its owner whenever the renderer is used), whose entry points getProc gives.
  // Render then takes an empty buffer and leaves the frame to the owner's buffer swap.
  using ProcAddress = void* (*)(const char* name);
  Renderer(ProcAddress getProc, int width, int height);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  bool Ok() const { return gl_ != nullptr && (context_ != nullptr || onScreen_) && error_.empty(); }
  bool OnScreen() const { return onScreen_; }
  const std::string& Error() const { return error_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return samples_; }

  void SetLook(const Look& look) { look_ = look; }
  const Look& GetLook() const { return look_; }

  // Uploads the scene's geometry and the ground grid under it once, so that a frame only replays
  // them (the contact shadow is captured from it on the first frame that shows it).
  void SetScene(const model::Scene& scene);
  // Draws the scene set last for the up axis and the bounds of `scene`, which need hold no
  // geometry (see Scene::ReleaseGeometry): the grid, the shadow and the lights follow them.
  void SetUp(const model::Scene& scene);

  // Whether frames show the ground grid and the axis gizmo: the look's, both at first.
  void ShowGrid(bool show) { look_.grid = show; }
  void ShowAxes(bool show) { look_.axes = show; }
  bool GridShown() const { return look_.grid; }
  bool AxesShown() const { return look_.axes; }

  // Draws one frame into rgba: Width() * Height() * 4 bytes, top row first. False, with the
  // reason in lastError, for a buffer of the wrong size, a camera with values that are not
  // finite or a zero sight direction, or a renderer that is not Ok().
  bool Render(const model::Camera& camera, std::span<std::uint8_t> rgba, std::string& lastError);
  // The same into a new buffer; empty on failure.
  std::vector<std::uint8_t> Render(const model::Camera& camera);
  // Whether the last frame drew a large model's coarser copy (DetailLevel) in its place.
  bool DrewCoarseCopy() const { return drewCoarseCopy_; }

  // A window's renderer: the framebuffer's new size in pixels, and what it holds now (the
  // frame drawn so far, with whatever was drawn over it) into rgba, top row first. ReadWindow
  // is false for a buffer of another size or an off-screen renderer.
  void Resize(int width, int height);
  bool ReadWindow(std::span<std::uint8_t> rgba);

  // A software GL that bins a whole frame's triangles before rasterising them (Mesa's, off
  // screen or in a window on a server without a GPU) would hold the binned data of all of a
  // large model at once: there the model is drawn in draws of at most this many indices, with
  // at most two of them waiting for the rasteriser while the next is set up.
  static constexpr std::size_t kChunkIndices = std::size_t{3} * 131072;
  bool PacesDraws() const { return pacedDraws_; }
  // The most indices of one paced draw, rounded down to whole triangles (at least one).
  void SetChunkIndices(std::size_t indices) {
    chunkIndices_ = std::max<std::size_t>(3, indices / 3 * 3);
  }
  std::size_t ChunkIndices() const { return chunkIndices_; }

  // A run of the model's indices in one material and base colour texture: the indices run
  // material by material, texture by texture within each, each range to the next's first.
  struct DrawRange {
    int material;  // the scene's, -1 for the default
    int texture;   // the base colour's, -1 for none
    std::size_t first;
    float centre[3];  // of its triangles' bounds, for the order of blended ranges
  };

 private:
  void SetUpState(ProcAddress getProc, int samples);
  // The frame, drawn premultiplied, in straight alpha where the background is not opaque.
  void Unpremultiply(std::span<std::uint8_t> rgba) const;
  bool MakeCurrent(std::uint8_t* buffer);
  void SetUpMultisampling(int samples);
  // A vertex array with its buffers: corners and indices.
  struct MeshArrays {
    unsigned vertexArray = 0;
    unsigned buffers[2] = {0, 0};
    std::size_t indexCount = 0;
  };
  void DeleteArrays(MeshArrays& arrays);
  // Unlit corners (OverlayVertex) by index, set up for the overlay shader.
  template <typename Corner>
  void UploadOverlay(MeshArrays& arrays, const std::vector<Corner>& corners,
                     const std::vector<std::uint32_t>& indices);
  // Everything but the model: the lights, the ground grid, the contact shadow's square.
  void SetSurroundings(const model::Scene& scene);
  // A sphere round everything the look draws, for the depth range.
  void DepthExtent(float (&centre)[3], float& radius) const;
  // The model's triangles into the contact shadow.
  void CaptureShadow();
  // Uploads the shared, compacted corners of a model (with their texture coordinates and
  // tangents where those buffers are given) and gives the number of distinct ones.
  std::size_t UploadCorners(const std::vector<model::Vertex>& vertices, bool textured,
                            unsigned buffer, unsigned uvBuffer, std::vector<std::uint32_t>& shared,
                            std::vector<std::uint32_t>& firsts, unsigned tangentBuffer = 0);
  void SetDetailLevel(const model::Scene& scene);
  // The model, or its coarser copy: its opaque and masked ranges; then, after what the look
  // draws on the ground, its blended ones back to front (over a copy of the picture so far
  // where a transmissive one shows it).
  void DrawModel(bool detail, const glm::mat4& view);
  void DrawBlendedModel(bool detail);
  struct DrawRun;
  struct FenceRing;
  void SortRuns(std::span<const DrawRange> ranges, bool detail, std::size_t indexCount,
                const glm::mat4& view);
  bool DrawOne(const DrawRun& run, FenceRing& fences);
  void DrawOpaqueRuns();
  void DrawBlendedRuns();
  void EndRuns(FenceRing& fences);
  // The frame's picture so far into behindTexture_, bound to its unit with its mipmaps made.
  void CopyBehind();
  const model::Material& MaterialOf(int index) const;
  // Draws count of the bound indices from first, paced where PacesDraws().
  void DrawIndices(std::size_t first, std::size_t count, FenceRing& fences);
  // The surface program for a range's material (with a base colour texture or not) in the look's
  // lighting and shading, bound with the frame's uniforms and the material's; null (with error_
  // said) when it does not build.
  ShaderProgram* UseSurface(const model::Material& material, int texture);
  // The program a material takes in the look (built at its first use), and what it samples.
  struct SurfaceChoice {
    ShaderProgram* program = nullptr;  // null: it did not build
    MaterialUniforms::Maps maps;
    bool environment = false;
  };
  SurfaceChoice ChooseSurface(const model::Material& material, int texture);
  ShaderProgram* UseSurface(const model::Material& material, int texture,
                            const SurfaceChoice& choice);
  // The choice for range `slot` of ranges_ (its size: the coarser copy's), made once a scene and
  // look rather than every frame.
  const SurfaceChoice& RangeSurface(std::size_t slot);
  // The environment light the look asks for, made or read when it changes; false with the
  // reason in error.
  bool PrepareEnvironment(std::string& error);
  void DrawPointsAndLines(const float* viewProjection);
  // Unlit overlay triangles, widened lines of `width` pixels, with the overlay program bound.
  void DrawOverlay(const ShaderProgram& program, const MeshArrays& arrays, float width);

  int width_ = 0;
  int height_ = 0;
  int samples_ = 1;
  Look look_;
  void* context_ = nullptr;  // the off-screen one
  bool onScreen_ = false;
  std::unique_ptr<GlFunctions> gl_;
  std::string error_;
  std::vector<std::uint8_t> ownBuffer_;

  unsigned framebuffer_ = 0;
  unsigned colourBuffer_ = 0;
  unsigned depthBuffer_ = 0;

  // The model's surfaces, the unlit overlays' widened lines and triangles, a cloud's points.
  // The surface's programs by their variant's defines, each built at its first use; those bound
  // in this frame have had the frame's uniforms set; the one bound now.
  std::map<std::string, std::unique_ptr<ShaderProgram>> surfacePrograms_;
  std::vector<const ShaderProgram*> framedSurfaces_;
  struct {
    const ShaderProgram* program = nullptr;
    const model::Material* material = nullptr;
    int texture = -1;
  } lastMaterial_;
  ShaderProgram* boundSurface_ = nullptr;
  struct FrameUniforms {
    float view[16];
    float projection[16];
    float toLights[2][3];
    float halfway[2][3];
    float environmentFromEye[9];
    float exposure;
    float viewRay[4];
    float behindLevels;  // the last mipmap level of the picture behind
  } frame_{};
  // The environment's light once made, and what it was made from.
  std::unique_ptr<EnvironmentLight> environment_;
  std::string environmentSource_;
  // The scene's frame in the environment's (right, up, front to +X, +Y, +Z).
  glm::mat3 environmentFromWorld_{1.0f};
  std::vector<model::Material> materials_;
  // The ranges a frame draws, opaque and blended (these by depth), kept from frame to frame so
  // that a frame does not allocate them again.
  struct DrawRun {
    const DrawRange* range;
    std::size_t count;
    float depth;       // eye space: farther is more negative
    std::size_t slot;  // of rangeSurfaces_
  };
  // The programs of the ranges (and, last, of the coarser copy's), for the look they were chosen
  // in.
  struct SurfaceLook {
    Shading shading = Shading::Lit;
    Lighting lighting = Lighting::Headlight;
    ToneMapping toneMapping = ToneMapping::Neutral;
    bool environment = false;
    bool operator==(const SurfaceLook&) const = default;
  };
  SurfaceLook surfaceLook_;
  std::vector<SurfaceChoice> rangeSurfaces_;
  std::vector<DrawRun> opaqueRuns_, blendedRuns_;
  DrawRange detailRange_[1] = {};  // the coarser copy's one range
  // The picture of the opaque surfaces that transmissive ones show, made at the first frame
  // that has one: its texture, the framebuffer that writes it, and its size.
  unsigned behindTexture_ = 0;
  unsigned behindFramebuffer_ = 0;
  int behindSize_[2] = {0, 0};
  std::unique_ptr<ShaderProgram> overlayProgram_;
  std::unique_ptr<ShaderProgram> pointProgram_;
  MeshArrays lines_;
  std::unique_ptr<GroundGrid> groundGrid_;
  std::unique_ptr<ContactShadow> shadow_;
  std::unique_ptr<AxisGizmo> gizmo_;
  unsigned modelArrays_ = 0;  // the model's vertex array
  // Corners, indices, texture coordinates, tangents.
  unsigned modelBuffers_[4] = {0, 0, 0, 0};
  bool modelTangents_ = false;  // whether the corners carry tangents
  unsigned detailArrays_ = 0;   // the coarser copy's vertex array
  unsigned pointArrays_ = 0;    // the points' vertex array
  std::size_t modelIndexCount_ = 0;
  // A model of this many triangles or more is dense: its corners about as fine as the pixels
  // of a view of all of it, so that light worked out at them (Shading::Lit) loses nothing.
  static constexpr std::size_t kDenseTriangles = 50000;
  bool denseModel_ = false;
  // A coarser copy of a large model (DetailLevel), drawn while the samples of the view are no
  // finer than its cells at the model's nearest point: corners and indices.
  unsigned detailBuffers_[2] = {0, 0};
  std::size_t detailIndexCount_ = 0;
  float detailCell_ = 0.0f;
  bool drewCoarseCopy_ = false;
  float modelCentre_[3] = {0.0f, 0.0f, 0.0f};
  float modelRadius_ = 1.0f;
  std::vector<DrawRange> ranges_;
  int detailMaterial_ = -1;  // the coarser copy's: the scene's only material, or none
  bool pacedDraws_ = false;
  std::size_t chunkIndices_ = kChunkIndices;
  std::vector<unsigned> textures_;
  unsigned pointBuffer_ = 0;
  std::size_t pointCount_ = 0;
  float pointSize_ = 2.0f;  // pixels
  bool hasScene_ = false;
  int upAxis_ = 2;
  float upSign_ = 1.0f;
  StudioLights lights_;
  float ground_ = 0.0f;
  float sceneMin_[3] = {0.0f, 0.0f, 0.0f};
  float sceneMax_[3] = {0.0f, 0.0f, 0.0f};
  float sceneRadius_ = 1.0f;
};

}  // namespace nuvhost::render
