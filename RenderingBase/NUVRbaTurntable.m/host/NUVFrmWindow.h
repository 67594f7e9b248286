#pragma once

#include "NUVCommand.h"

class NUVViewer;

// A frame window of the layout. It holds a viewer and may offer the player interface
// NUVIMavletPlayerUI through interface lookup.
//
// A host provides: GetViewer, and the window's player display through interface lookup
// (none offered: the module skips its reports).
class NUV_HOST_API NUVFrmWindow : public NUVCommand {
 public:
  NUVFrmWindow();
  ~NUVFrmWindow() override;

  // Its viewer, or null. The window keeps the reference.
  virtual NUVViewer* GetViewer();

 protected:
  NUVBaseUnknown* FindInterface(const IID& iid) override;

 private:
  friend class NUVFrmWindowAccess;
  class Impl;
  Impl* impl_;
};
