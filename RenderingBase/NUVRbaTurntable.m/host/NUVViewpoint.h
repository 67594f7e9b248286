#pragma once

#include "NUVBaseUnknown.h"

// Base of the viewpoints a viewer shows.
//
// A host provides: copies and assignments of the whole viewpoint (the module keeps a copy
// and later assigns it back).
class NUV_HOST_API NUVViewpoint : public NUVBaseUnknown {
 public:
  NUVViewpoint();
  NUVViewpoint(const NUVViewpoint& other);
  NUVViewpoint& operator=(const NUVViewpoint& other);
  ~NUVViewpoint() override;
};
