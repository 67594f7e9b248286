#pragma once

#include <memory>
#include <vector>

#include "NUVVidCtl.h"

class NUVSypStyle;

// Toolkit state of a control: what it holds, what holds it, and the style applied to it.
class NUV_HOST_LOCAL NUVVidCtl::Impl {
 public:
  Impl();
  ~Impl();

  int enabled = 1;
  // The controls inside this one, each with one reference held.
  std::vector<NUVVidCtl*> items;
  // The control that holds this one as an item (not referenced; cut when it lets go).
  NUVVidCtl* container = nullptr;
  // The styled control whose style built this one (not referenced; cut when it lets go).
  NUVVidCtl* styleOwner = nullptr;
  // The style applied to this control, with its bindings and named objects.
  std::unique_ptr<NUVSypStyle> style;
};
