#pragma once

#include "NUVCommand.h"

class NUVFrmWindow;

// The arrangement of frame windows; one layout is current at a time.
//
// A host provides: the current layout and its current window: the window whose viewer turns
// when the module's component is initialised with a path.
class NUV_HOST_API NUVFrmLayout : public NUVCommand {
 public:
  // The current layout, or null.
  static NUVFrmLayout* GetCurrentLayout();
  // Its current window, or null.
  NUVFrmWindow* GetCurrentWindow();

  NUVFrmLayout();
  ~NUVFrmLayout() override;

 private:
  friend class NUVFrmLayoutAccess;
  class Impl;
  Impl* impl_;
};
