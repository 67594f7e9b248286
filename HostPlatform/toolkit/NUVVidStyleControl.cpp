/*
 * Implements the simple controls that a style builds, one class for all kinds, told apart by the
 * kind given at construction. The kind decides whether the control holds a value; label, value and
 * limits are plain stored data.
 */
#include "HostPlatform/toolkit/NUVVidStyleControl.h"

#include <limits>

#include "NUVMetaClass.h"

const char* NUVVidStyleControl::KindName(Kind kind) {
  switch (kind) {
    case Kind::Label:
      return "Label";
    case Kind::SpinBox:
      return "SpinBox";
    case Kind::Slider:
      return "Slider";
    case Kind::RadioButton:
      return "RadioButton";
    case Kind::CheckBox:
      return "CheckBox";
    case Kind::Button:
      return "Button";
  }
  // Reached for a value outside the enumeration, so the caller gets an empty name and not a null
  // pointer.
  return "";
}

// Created without a parent command, and unbounded in both directions until SetLimits is called.
NUVVidStyleControl::NUVVidStyleControl(Kind kind, const char* name)
    : NUVVidCtl(nullptr, name),
      kind_(kind),
      minimum_(-std::numeric_limits<double>::infinity()),
      maximum_(std::numeric_limits<double>::infinity()) {}

NUVVidStyleControl::~NUVVidStyleControl() = default;

NUVMetaClass* NUVVidStyleControl::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject(
      "NUVVidStyleControl", TypeOfClass_Implementation, NUVVidCtl::MetaObject(), "NUVNull",
      "System", sizeof(NUVVidStyleControl));
  return meta;
}

NUVMetaClass* NUVVidStyleControl::GetMetaObject() const {
  return MetaObject();
}

const char* NUVVidStyleControl::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVVidStyleControl::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

// Stores both ends as given; the current value is not adjusted to them.
void NUVVidStyleControl::SetLimits(double minimum, double maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}
