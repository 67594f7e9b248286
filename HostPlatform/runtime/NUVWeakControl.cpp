/*
 * Counts references on the block apart from those on the object, so the block can outlive it.
 */
#include "HostPlatform/runtime/NUVWeakControl.h"

NUVWeakControl* NUVWeakControl::Of(NUVBaseUnknown* object) {
  if (!object) return nullptr;
  if (!object->weakControl_) {
    object->weakControl_ = new NUVWeakControl(object);
  }
  // A new block starts at 1 for the object, so its first caller leaves it at 2.
  object->weakControl_->AddRef();
  return object->weakControl_;
}

NUVBaseUnknown* NUVWeakControl::Lock() const {
  if (Expired()) return nullptr;
  object_->AddRef();
  return object_;
}

bool NUVWeakControl::Expired() const {
  return object_ == nullptr || object_->GetReferenceCount() == 0;
}

void NUVWeakControl::Release() {
  if (--refCount_ == 0) delete this;
}
