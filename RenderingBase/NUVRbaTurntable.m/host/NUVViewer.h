#pragma once

#include "NUVCommand.h"

class NUV3DViewpoint;
class NUVCallbackManager;

// Shows a 3D scene through its main 3D viewpoint.
//
// A host provides: a main 3D viewpoint (asked afresh each time, null makes binding fail), a
// Redraw that shows the camera the module just set, and a callback manager for its events.
class NUV_HOST_API NUVViewer : public NUVCommand {
 public:
  // The camera the viewer displays, or null. The viewer keeps the reference.
  NUV3DViewpoint* GetMain3DViewpoint();
  // Shows the present camera (renders a frame when the host gave the viewer a renderer).
  virtual void Redraw();
  NUVCallbackManager* GetCallbackManager() override;

 protected:
  NUVViewer();
  ~NUVViewer() override;

 private:
  friend class NUVViewerAccess;
  class Impl;
  Impl* impl_;
};
