/*
 * Changes a viewer's hooks and main viewpoint and announces its end, all through the viewer's
 * Impl. The render hook is kept there, while the dispatch observer is handed to the callback
 * manager.
 */
#include "HostPlatform/viewer/NUVViewerAccess.h"

#include <memory>
#include <utility>

#include "HostPlatform/events/NUVCallbackManagerAccess.h"
#include "HostPlatform/viewer/NUVViewerImpl.h"
#include "NUV3DViewpoint.h"
#include "NUVCallbackManager.h"
#include "NUVVizViewer.h"

void NUVViewerAccess::SetRenderHook(NUVViewer& viewer, RenderHook hook) {
  // An empty hook becomes a null pointer, which is what Redraw tests before calling.
  if (hook)
    viewer.impl_->render = std::make_shared<const RenderHook>(std::move(hook));
  else
    viewer.impl_->render.reset();
}

int NUVViewerAccess::GetRedrawCount(const NUVViewer& viewer) {
  return viewer.impl_->redraws;
}

void NUVViewerAccess::SetMain3DViewpoint(NUVViewer& viewer, NUV3DViewpoint* viewpoint) {
  if (viewpoint) viewpoint->AddRef();
  NUV3DViewpoint* old = viewer.impl_->main;
  viewer.impl_->main = viewpoint;
  if (old) old->Release();
}

// The manager's own observer carries the viewer; it is told of every dispatch, whoever makes it.
void NUVViewerAccess::SetDispatchObserver(NUVViewer& viewer, DispatchObserver observer) {
  if (!observer) {
    NUVCallbackManagerAccess::SetDispatchObserver(viewer.impl_->manager, nullptr);
    return;
  }
  // A plain pointer is enough: the viewer owns the manager and deletes it in its own destructor.
  NUVViewer* v = &viewer;
  NUVCallbackManagerAccess::SetDispatchObserver(
      viewer.impl_->manager,
      [v, observer = std::move(observer)](const char* eventName) { observer(*v, eventName); });
}

void NUVViewerAccess::AnnounceDestroyed(NUVViewer& viewer) {
  if (viewer.impl_->announcedDestroyed) return;
  // Set before the dispatch, so a subscriber that destroys the viewer again from inside its
  // callback causes no second announcement.
  viewer.impl_->announcedDestroyed = true;
  viewer.impl_->manager->DispatchCallbacks(NUVVizViewer::VIEWER_DESTROYED(), nullptr, &viewer);
}

bool NUVViewerAccess::WasAnnouncedDestroyed(const NUVViewer& viewer) {
  return viewer.impl_->announcedDestroyed;
}
