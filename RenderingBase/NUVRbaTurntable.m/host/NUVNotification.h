#pragma once

#include "NUVBaseUnknown.h"

// Payload that a publisher may attach to an event; the events the turntable uses carry none.
//
// A host provides: the class; the module only passes null.
class NUV_HOST_API NUVNotification : public NUVBaseUnknown {
 public:
  NUVNotification();
  ~NUVNotification() override;
};
