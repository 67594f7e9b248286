#pragma once

#include "NUVBaseUnknown.h"

// Base of the viewpoints a viewer shows.
class NUV_HOST_API NUVViewpoint : public NUVBaseUnknown {
 public:
  NUVViewpoint();
  NUVViewpoint(const NUVViewpoint& other);
  NUVViewpoint& operator=(const NUVViewpoint& other);
  ~NUVViewpoint() override;
};
