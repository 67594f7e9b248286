#pragma once

#include <list>
#include <unordered_map>

#include "NUVFrmLayout.h"

class NUVFrmWindow;

class NUV_HOST_LOCAL NUVFrmLayout::Impl {
 public:
  // In the order they joined, one reference each; indexed, so that adding, finding and
  // removing one takes the same time however many there are.
  std::list<NUVFrmWindow*> windows;
  std::unordered_map<const NUVFrmWindow*, std::list<NUVFrmWindow*>::iterator> places;
  NUVFrmWindow* current = nullptr;  // one of `windows`, or null

  static NUVFrmLayout* currentLayout;  // one reference, or null
};
