#pragma once

#include <memory>

#include "HostPlatform/viewer/NUVViewerAccess.h"
#include "NUVViewer.h"

class NUVCallbackManager;

// Data of a viewer. The render hook sits behind a shared pointer so that a call holds it alive
// while it replaces itself, without a copy per call.
class NUV_HOST_LOCAL NUVViewer::Impl {
 public:
  NUV3DViewpoint* main = nullptr;         // one reference
  NUVCallbackManager* manager = nullptr;  // owned
  int redraws = 0;
  bool announcedDestroyed = false;
  std::shared_ptr<const NUVViewerAccess::RenderHook> render;
};
