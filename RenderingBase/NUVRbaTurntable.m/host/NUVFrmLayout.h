#pragma once

#include "NUVCommand.h"

class NUVFrmWindow;

// The arrangement of frame windows; one layout is current at a time.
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
