#pragma once

#include "NUVBaseUnknown.h"

class NUVMetaClass;

// A double held by a platform object, so that it passes where a component is expected (the
// property values of introspection descriptions).
//
// A host provides: the boxed value and its meta class, for the toolkit's property bindings.
class NUV_HOST_API NUVBoxingOfdouble : public NUVBaseUnknown {
 public:
  explicit NUVBoxingOfdouble(double value = 0.0);
  ~NUVBoxingOfdouble() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  // A new box holding `value`; a null handle when no memory is left.
  static NUVBaseUnknown_var Box(double value);
  // Stores the boxed double in `value` and returns 0; returns E_FAIL, with `value` unchanged,
  // when `box` is null or is not a boxed double.
  static HRESULT Unbox(const NUVBaseUnknown_var& box, double& value);

  double GetValue() const { return value_; }

 private:
  double value_;
};
