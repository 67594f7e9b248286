/*
 * Ties a frame window to its viewer and player display. The destructor announces and drops the
 * viewer, then releases the player, and deletes the Impl last because both calls still work on it.
 */
#include "NUVFrmWindow.h"

#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVFrmWindowImpl.h"
#include "NUVIMavletPlayerUI.h"
#include "NUVViewer.h"

NUVFrmWindow::NUVFrmWindow() : impl_(new Impl) {}

NUVFrmWindow::~NUVFrmWindow() {
  NUVFrmWindowAccess::DestroyViewer(*this);
  NUVFrmWindowAccess::SetPlayerUI(*this, nullptr);
  delete impl_;
}

NUVViewer* NUVFrmWindow::GetViewer() {
  return impl_->viewer;
}

// QueryInterface adds the reference to the player object, not to the window.
NUVBaseUnknown* NUVFrmWindow::FindInterface(const IID& iid) {
  if (impl_->player && iid == IID_NUVIMavletPlayerUI) return impl_->player;
  return NUVCommand::FindInterface(iid);
}
