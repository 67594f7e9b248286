#include "NUVFrmLayout.h"

#include "HostPlatform/viewer/NUVFrmLayoutImpl.h"
#include "NUVFrmWindow.h"

NUVFrmLayout* NUVFrmLayout::Impl::currentLayout = nullptr;

NUVFrmLayout* NUVFrmLayout::GetCurrentLayout() {
  return Impl::currentLayout;
}

NUVFrmWindow* NUVFrmLayout::GetCurrentWindow() {
  return impl_->current;
}

NUVFrmLayout::NUVFrmLayout() : impl_(new Impl) {}

NUVFrmLayout::~NUVFrmLayout() {
  // Only reachable while current if someone released a reference they did not hold.
  if (Impl::currentLayout == this) Impl::currentLayout = nullptr;
  impl_->current = nullptr;
  // Taken out first: a window's end may reach back into the layout.
  std::list<NUVFrmWindow*> windows;
  windows.swap(impl_->windows);
  impl_->places.clear();
  for (NUVFrmWindow* w : windows) w->Release();
  delete impl_;
}
