#pragma once

#include "NUVBaseUnknown.h"

// Administrative control over a settings repository (locked values and the like). The platform
// offers none: repositories opened without a controller behave as plain user settings.
//
// A host may provide none; the module passes null.
class NUV_HOST_API NUVISysSettingController : public NUVBaseUnknown {
 public:
  ~NUVISysSettingController() override;
};
