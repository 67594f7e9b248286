#include "NUVViewpoint.h"

NUVViewpoint::NUVViewpoint() = default;

NUVViewpoint::NUVViewpoint(const NUVViewpoint& other) : NUVBaseUnknown(other) {}

NUVViewpoint& NUVViewpoint::operator=(const NUVViewpoint& other) {
  NUVBaseUnknown::operator=(other);
  return *this;
}

NUVViewpoint::~NUVViewpoint() = default;
