/*
 * Keeps a 3D viewpoint's single observer and writes its camera directly. SetCamera touches neither
 * the observer nor the update depth, so nobody is called.
 */
#include "HostPlatform/viewer/NUVViewpointAccess.h"

#include <memory>
#include <utility>

#include "HostPlatform/viewer/NUV3DViewpointImpl.h"

void NUVViewpointAccess::SetObserver(NUV3DViewpoint& viewpoint, Observer observer) {
  // An empty function is stored as no observer, so HasObserver answers false after it.
  if (!observer) {
    viewpoint.impl_->observer.reset();
    return;
  }
  viewpoint.impl_->observer = std::make_shared<const Observer>(std::move(observer));
}

void NUVViewpointAccess::ClearObserver(NUV3DViewpoint& viewpoint) {
  viewpoint.impl_->observer.reset();
}

bool NUVViewpointAccess::HasObserver(const NUV3DViewpoint& viewpoint) {
  return viewpoint.impl_->observer != nullptr;
}

void NUVViewpointAccess::SetCamera(NUV3DViewpoint& viewpoint, const NUVMathPointf& origin,
                                   const NUVMathDirectionf& sight, const NUVMathDirectionf& up,
                                   float focus) {
  NUV3DViewpoint::Impl& d = *viewpoint.impl_;
  // Origin and focus are taken as given; only null directions are skipped.
  d.origin = origin;
  if (!sight.IsNull()) d.sight = sight;
  if (!up.IsNull()) d.up = up;
  d.focus = focus;
}

bool NUVViewpointAccess::IsModifying(const NUV3DViewpoint& viewpoint) {
  // Depth is above zero while an update is open.
  return viewpoint.impl_->depth > 0;
}
