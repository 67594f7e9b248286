#include "NUVViewer.h"

#include "HostPlatform/viewer/NUVViewerImpl.h"
#include "NUV3DViewpoint.h"
#include "NUVCallbackManager.h"

NUVViewer::NUVViewer() : impl_(new Impl) {
  impl_->manager = new NUVCallbackManager;
  // The class allocator may answer null: the viewer then simply has no main viewpoint.
  impl_->main = new NUV3DViewpoint;
}

NUVViewer::~NUVViewer() {
  // Subscribers hold plain references to viewers: every end is announced, also one that did
  // not go through the window. The count is 0 here; the reference taken for the dispatch lets
  // a subscriber take and drop a handle on the viewer without destroying it a second time.
  if (!impl_->announcedDestroyed) {
    AddRef();
    NUVViewerAccess::AnnounceDestroyed(*this);
  }
  if (impl_->main) impl_->main->Release();
  delete impl_->manager;
  delete impl_;
}

NUV3DViewpoint* NUVViewer::GetMain3DViewpoint() {
  return impl_->main;
}

void NUVViewer::Redraw() {
  ++impl_->redraws;
  if (!impl_->render) return;
  const std::shared_ptr<const NUVViewerAccess::RenderHook> keep = impl_->render;
  (*keep)(*this);
}

NUVCallbackManager* NUVViewer::GetCallbackManager() {
  return impl_->manager;
}
