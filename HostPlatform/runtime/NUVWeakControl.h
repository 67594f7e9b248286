#pragma once

#include <cstdint>

#include "NUVBaseUnknown.h"

// Control block shared by an object and its weak references. The object holds one reference
// on it and each weak reference another; the object's destructor cuts the link first, so a
// weak reference never reaches a destroyed object.
class NUVWeakControl {
 public:
  // The control of `object`, made on first need, with a reference added for the caller.
  static NUVWeakControl* Of(NUVBaseUnknown* object);

  // The object with a reference added, or null once it is destroyed or being destroyed.
  NUVBaseUnknown* Lock() const;
  // Whether the object is gone (destroyed or being destroyed).
  bool Expired() const;

  void AddRef() { ++refCount_; }
  void Release();

 private:
  friend class NUVBaseUnknown;
  explicit NUVWeakControl(NUVBaseUnknown* object) : object_(object) {}
  void ObjectDestroyed() { object_ = nullptr; }

  NUVBaseUnknown* object_;
  uint32_t refCount_ = 1;  // the object's own reference
};
