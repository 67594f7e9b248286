#pragma once

#include <memory>

#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "NUV3DViewpoint.h"

// Data of a 3D viewpoint. The observer sits behind a shared pointer so that a call holds it
// alive while it clears itself, without a copy (and an allocation) per notification.
class NUV_HOST_LOCAL NUV3DViewpoint::Impl {
 public:
  NUVMathPointf origin{0.f, -10.f, 0.f};
  NUVMathDirectionf sight{0.f, 1.f, 0.f};
  NUVMathDirectionf up{0.f, 0.f, 1.f};
  float focus = 10.f;

  int depth = 0;               // nesting of BeginModification
  bool notifyPending = false;  // an EndModification(1) inside a nested update
  std::shared_ptr<const NUVViewpointAccess::Observer> observer;

  void CopyCamera(const Impl& other) {
    origin = other.origin;
    sight = other.sight;
    up = other.up;
    focus = other.focus;
  }

  // Touches nothing of the viewpoint after the call: the observer may have released it.
  void Notify(const NUV3DViewpoint& viewpoint, NUVViewpointAccess::Event event) const {
    if (!observer) return;
    const std::shared_ptr<const NUVViewpointAccess::Observer> keep = observer;
    (*keep)(viewpoint, event);
  }
};
