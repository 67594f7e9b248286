/*
 * Maintains the current layout and each layout's windows through reference counts. Membership
 * lives in two places that change together: the list keeps joining order, and the map gives each
 * window's position in it.
 */
#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"

#include "HostPlatform/viewer/NUVFrmLayoutImpl.h"
#include "NUVFrmWindow.h"

void NUVFrmLayoutAccess::SetCurrentLayout(NUVFrmLayout* layout) {
  // Taken before the old reference goes, so setting the same layout again cannot destroy it.
  if (layout) layout->AddRef();
  NUVFrmLayout* old = NUVFrmLayout::Impl::currentLayout;
  NUVFrmLayout::Impl::currentLayout = layout;
  if (old) old->Release();
}

void NUVFrmLayoutAccess::SetCurrentWindow(NUVFrmLayout& layout, NUVFrmWindow* window) {
  NUVFrmLayout::Impl& d = *layout.impl_;
  if (window && !d.places.contains(window)) {
    window->AddRef();
    d.places.emplace(window, d.windows.insert(d.windows.end(), window));
  }
  d.current = window;
}

void NUVFrmLayoutAccess::RemoveWindow(NUVFrmLayout& layout, NUVFrmWindow* window) {
  NUVFrmLayout::Impl& d = *layout.impl_;
  const auto place = d.places.find(window);
  if (place == d.places.end()) return;
  d.windows.erase(place->second);
  d.places.erase(place);
  if (d.current == window) d.current = nullptr;
  // Last, because this may destroy the window.
  window->Release();
}

int NUVFrmLayoutAccess::CountWindows(const NUVFrmLayout& layout) {
  return static_cast<int>(layout.impl_->windows.size());
}
