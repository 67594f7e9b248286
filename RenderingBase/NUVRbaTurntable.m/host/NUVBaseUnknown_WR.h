#pragma once

#include "NUVBaseUnknown.h"

// Weak reference to a platform object: it keeps no reference on the object and becomes null
// when the object is destroyed (already while its destructor runs). Turn it into a strong
// handle to use the object; the handle keeps the object alive while it is held.
//
// A host provides: weak references that are null from the start of the object's destruction.
class NUV_HOST_API NUVBaseUnknown_WR {
 public:
  NUVBaseUnknown_WR() = default;
  NUVBaseUnknown_WR(NUVBaseUnknown* object);  // NOLINT: refers to `object`; null gives null
  NUVBaseUnknown_WR(const NUVBaseUnknown_WR& other);
  NUVBaseUnknown_WR(NUVBaseUnknown_WR&& other) noexcept;
  NUVBaseUnknown_WR& operator=(const NUVBaseUnknown_WR& other);
  NUVBaseUnknown_WR& operator=(NUVBaseUnknown_WR&& other) noexcept;
  NUVBaseUnknown_WR& operator=(NUVBaseUnknown* object);
  ~NUVBaseUnknown_WR();

  // A strong handle on the object, or a null handle once the object is gone.
  NUVBaseUnknown_var Lock() const;
  operator NUVBaseUnknown_var() const { return Lock(); }  // NOLINT: the documented conversion

  // Whether the reference refers to nothing: never set, reset, or the object is gone.
  bool IsNull() const;
  void Reset();

 private:
  NUVWeakControl* control_ = nullptr;
};
