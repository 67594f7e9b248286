#include "player/ViewRenderer.h"

#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVViewer.h"
#include "core/HostError.h"
#include "player/ViewScene.h"

namespace nuvhost {

ViewRenderer::ViewRenderer(const render::Scene& scene, int width, int height, int samples,
                           const render::Renderer::Look& look)
    : width_(width),
      height_(height),
      renderer_(width, height, samples),
      frame_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
  if (!renderer_.Ok())
    throw HostError::Failure("cannot render the view at " + std::to_string(width) + "x" +
                             std::to_string(height) + ": " + renderer_.Error());
  renderer_.SetLook(look);
  renderer_.SetScene(scene);
  camera_ = scene.StartCamera(static_cast<float>(width) / static_cast<float>(height));
  std::string error;
  if (!renderer_.Ok() || !renderer_.Render(camera_, frame_, error))
    throw HostError::Failure("cannot render the view: " +
                             (renderer_.Ok() ? error : renderer_.Error()));
}

ViewRenderer::~ViewRenderer() {
  Detach();
}

void ViewRenderer::Attach(NUVViewer& viewer) {
  Detach();
  viewer.AddRef();
  viewer_ = &viewer;
  NUVViewerAccess::SetRenderHook(viewer, [this](NUVViewer& redrawn) { OnRedraw(redrawn); });
}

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
  if (!renderer_.Render(camera_, frame_, error)) {
    if (error_.empty()) error_ = "cannot render the view: " + error;
    return false;
  }
  ++drawn_;
  return true;
}

void ViewRenderer::OnRedraw(NUVViewer& viewer) {
  if (Draw(viewer) && listener_) listener_(camera_, frame_);
}

}  // namespace nuvhost
