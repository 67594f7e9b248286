#include "HostPlatform/viewer/NUVFrmWindowAccess.h"

#include "HostPlatform/viewer/NUVFrmWindowImpl.h"
#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "NUVIMavletPlayerUI.h"
#include "NUVVizViewer.h"

NUVVizViewer* NUVFrmWindowAccess::CreateViewer(NUVFrmWindow& window) {
  NUVVizViewer* viewer = new NUVVizViewer;
  SetViewer(window, viewer);
  if (viewer) viewer->Release();  // the window's reference is the one left
  return viewer;
}

void NUVFrmWindowAccess::SetViewer(NUVFrmWindow& window, NUVViewer* viewer) {
  if (viewer) viewer->AddRef();
  NUVViewer* old = window.impl_->viewer;
  window.impl_->viewer = viewer;
  if (old) old->Release();
}

void NUVFrmWindowAccess::DestroyViewer(NUVFrmWindow& window) {
  NUVViewer* viewer = window.impl_->viewer;
  if (!viewer) return;
  // Our own reference keeps the viewer through the dispatch, even when a subscriber destroys
  // it again or replaces the window's viewer from inside.
  viewer->AddRef();
  NUVViewerAccess::AnnounceDestroyed(*viewer);
  if (window.impl_->viewer == viewer) {
    window.impl_->viewer = nullptr;
    viewer->Release();
  }
  viewer->Release();
}

void NUVFrmWindowAccess::SetPlayerUI(NUVFrmWindow& window, NUVIMavletPlayerUI* player) {
  if (player) player->AddRef();
  NUVIMavletPlayerUI* old = window.impl_->player;
  window.impl_->player = player;
  if (old) old->Release();
}

NUVIMavletPlayerUI* NUVFrmWindowAccess::GetPlayerUI(const NUVFrmWindow& window) {
  return window.impl_->player;
}
