#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/Camera.h"
#include "model/Scene.h"
#include "render/Renderer.h"

class NUVViewer;

namespace nuvhost {

// The renderer of a viewer: each Redraw of the viewer draws the scene from its main 3D
// viewpoint into the frame buffer, then hands the frame to the listener. A frame that cannot be
// drawn is kept as the first error (the module that called Redraw expects nothing back).
class ViewRenderer {
 public:
  // Called after each frame drawn by a Redraw, with its camera and its pixels (RGBA, top row
  // first, Width() x Height()).
  using Listener =
      std::function<void(const model::Camera& camera, std::span<const std::uint8_t> rgba)>;

  // Takes the scene and draws one frame of it, so that what the GL does on its first frame
  // (compiling its shaders) is done before any clock runs. The scene's geometry is let go once
  // the GL holds it, before that frame (the software GL's first frame needs memory of its own):
  // the scene keeps its up axis and bounds. Throws a HostError (failure) when off-screen
  // rendering is not possible at this size.
  // samples: multisampling per pixel; look: background, field of view and lights.
  ViewRenderer(model::Scene& scene, int width, int height, int samples = 4,
               const render::Renderer::Look& look = {});
  // The same on a window's renderer (render::Renderer's on-screen form): a Redraw then only
  // takes the camera and tells the listener (with no pixels), and the window's owner draws with
  // Draw when it makes its frame.
  ViewRenderer(model::Scene& scene, std::unique_ptr<render::Renderer> renderer,
               const render::Renderer::Look& look = {});
  // Detaches from the viewer.
  ~ViewRenderer();
  ViewRenderer(const ViewRenderer&) = delete;
  ViewRenderer& operator=(const ViewRenderer&) = delete;

  // Becomes the render hook of `viewer` (holding a reference on it until Detach).
  void Attach(NUVViewer& viewer);
  void Detach();
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  void SetLook(const render::Renderer::Look& look) { renderer_->SetLook(look); }
  const render::Renderer::Look& GetLook() const { return renderer_->GetLook(); }

  // The scene drawn from now on (its up axis, the grid under it), and whether the grid and the
  // axes are drawn; the next Redraw shows them.
  void SetScene(const model::Scene& scene) { renderer_->SetScene(scene); }
  // The scene set last, drawn for the up axis and the bounds of `scene` (which may hold no
  // geometry).
  void SetUp(const model::Scene& scene) { renderer_->SetUp(scene); }
  void ShowGrid(bool show) { renderer_->ShowGrid(show); }
  void ShowAxes(bool show) { renderer_->ShowAxes(show); }
  bool GridShown() const { return renderer_->GridShown(); }
  bool AxesShown() const { return renderer_->AxesShown(); }

  // Whether a Redraw of an off-screen renderer draws (at first) or, as a window's does, only
  // takes the camera and tells the listener with no pixels: for frames drawn elsewhere, by
  // renderers sharing this one's scene.
  void DrawOnRedraw(bool draw) { drawOnRedraw_ = draw; }

  // Draws the viewer's main viewpoint now, as a Redraw would, without telling the listener.
  bool Draw(NUVViewer& viewer);

  // A window's renderer: the framebuffer's new size.
  void Resize(int width, int height);
  render::Renderer& GetRenderer() { return *renderer_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::span<const std::uint8_t> Frame() const { return frame_; }
  const model::Camera& FrameCamera() const { return camera_; }
  int FramesDrawn() const { return drawn_; }
  // The first frame that could not be drawn, or empty.
  const std::string& Error() const { return error_; }

 private:
  void OnRedraw(NUVViewer& viewer);

  int width_;
  int height_;
  std::unique_ptr<render::Renderer> renderer_;
  std::vector<std::uint8_t> frame_;
  model::Camera camera_;
  NUVViewer* viewer_ = nullptr;  // one reference of ours while attached
  Listener listener_;
  int drawn_ = 0;
  bool drawOnRedraw_ = true;
  std::string error_;
};

}  // namespace nuvhost
