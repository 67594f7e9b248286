#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"

#include <algorithm>

#include "HostPlatform/viewer/NUVFrmLayoutImpl.h"
#include "NUVFrmWindow.h"

void NUVFrmLayoutAccess::SetCurrentLayout(NUVFrmLayout* layout) {
  if (layout) layout->AddRef();
  NUVFrmLayout* old = NUVFrmLayout::Impl::currentLayout;
  NUVFrmLayout::Impl::currentLayout = layout;
  if (old) old->Release();
}

void NUVFrmLayoutAccess::SetCurrentWindow(NUVFrmLayout& layout, NUVFrmWindow* window) {
  NUVFrmLayout::Impl& d = *layout.impl_;
  if (window && std::find(d.windows.begin(), d.windows.end(), window) == d.windows.end()) {
    window->AddRef();
    d.windows.push_back(window);
  }
  d.current = window;
}

void NUVFrmLayoutAccess::RemoveWindow(NUVFrmLayout& layout, NUVFrmWindow* window) {
  NUVFrmLayout::Impl& d = *layout.impl_;
  auto it = std::find(d.windows.begin(), d.windows.end(), window);
  if (it == d.windows.end()) return;
  d.windows.erase(it);
  if (d.current == window) d.current = nullptr;
  window->Release();
}

int NUVFrmLayoutAccess::CountWindows(const NUVFrmLayout& layout) {
  return static_cast<int>(layout.impl_->windows.size());
}
