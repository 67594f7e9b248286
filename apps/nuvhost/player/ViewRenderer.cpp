/*
 * Ties a renderer to a viewer through the viewer's render hook. Off-screen, a redraw normally
 * renders into the frame buffer and passes camera and pixels to the listener; on a window, or with
 * drawing on redraw turned off, it passes the camera alone. Draw renders in either case and leaves
 * the listener out.
 */
#include "player/ViewRenderer.h"

#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVViewer.h"
#include "core/HostError.h"
#include "player/ViewScene.h"

namespace nuvhost {

ViewRenderer::ViewRenderer(model::Scene& scene, int width, int height, int samples,
                           const render::Renderer::Look& look)
    : ViewRenderer(scene, std::make_unique<render::Renderer>(width, height, samples), look) {}

// Members are initialised in the order the header declares them: the width and height must stay
// ahead of renderer_, whose initialiser empties the pointer they are read from.
ViewRenderer::ViewRenderer(model::Scene& scene, std::unique_ptr<render::Renderer> renderer,
                           const render::Renderer::Look& look)
    : width_(renderer->Width()), height_(renderer->Height()), renderer_(std::move(renderer)) {
  if (!renderer_->OnScreen())
    frame_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  if (!renderer_->Ok())
    throw HostError::Failure("cannot render the view at " + std::to_string(width_) + "x" +
                             std::to_string(height_) + ": " + renderer_->Error());
  renderer_->SetLook(look);
  renderer_->SetScene(scene);
  scene.ReleaseGeometry();
  camera_ = scene.StartCamera(static_cast<float>(width_) / static_cast<float>(height_));
  std::string error;
  if (!renderer_->Ok() || !renderer_->Render(camera_, frame_, error))
    throw HostError::Failure("cannot render the view: " +
                             (renderer_->Ok() ? error : renderer_->Error()));
}

void ViewRenderer::Resize(int width, int height) {
  if (!renderer_->OnScreen() || width <= 0 || height <= 0) return;
  renderer_->Resize(width, height);
  width_ = width;
  height_ = height;
}

ViewRenderer::~ViewRenderer() {
  Detach();
}

void ViewRenderer::Attach(NUVViewer& viewer) {
  Detach();
  viewer.AddRef();
  viewer_ = &viewer;
  // The hook holds this object's address, so it has to be removed before the object goes, which
  // the destructor does.
  NUVViewerAccess::SetRenderHook(viewer, [this](NUVViewer& redrawn) { OnRedraw(redrawn); });
}

// Does nothing when not attached, so Attach and the destructor call it freely. The reference is
// released last, as the viewer must outlive the removal of its hook.
void ViewRenderer::Detach() {
  if (!viewer_) return;
  NUVViewer* viewer = viewer_;
  viewer_ = nullptr;
  NUVViewerAccess::SetRenderHook(*viewer, {});
  viewer->Release();
}

bool ViewRenderer::Draw(NUVViewer& viewer) {
  const NUV3DViewpoint* viewpoint = viewer.GetMain3DViewpoint();
  // A viewer without a camera shows nothing new.
  if (!viewpoint) return false;
  camera_ = ViewScene::CameraOf(*viewpoint);
  std::string error;
  if (!renderer_->Render(camera_, frame_, error)) {
    // Later failures do not replace the first one.
    if (error_.empty()) error_ = "cannot render the view: " + error;
    return false;
  }
  ++drawn_;
  return true;
}

void ViewRenderer::OnRedraw(NUVViewer& viewer) {
  if (renderer_->OnScreen() || !drawOnRedraw_) {
    // The window draws when it makes its next frame (and others draw what they are told).
    if (const NUV3DViewpoint* viewpoint = viewer.GetMain3DViewpoint()) {
      camera_ = ViewScene::CameraOf(*viewpoint);
      if (listener_) listener_(camera_, {});
    }
    return;
  }
  // A frame that failed to draw is not announced, so the listener never gets stale pixels.
  if (Draw(viewer) && listener_) listener_(camera_, frame_);
}

}  // namespace nuvhost
