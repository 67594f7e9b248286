#pragma once

#include <vector>

#include "NUVFrmLayout.h"

class NUVFrmWindow;

class NUVFrmLayout::Impl {
 public:
  std::vector<NUVFrmWindow*> windows;  // one reference each
  NUVFrmWindow* current = nullptr;     // one of `windows`, or null

  static NUVFrmLayout* currentLayout;  // one reference, or null
};
