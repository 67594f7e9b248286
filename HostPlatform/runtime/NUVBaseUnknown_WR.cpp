/*
 * Implements a weak reference to a NUVBaseUnknown through the object's NUVWeakControl. A non-empty
 * reference owns one count on that control, got from Of, AddRef or a move, and Reset gives it
 * back. Lock yields a strong reference for using the object.
 */
#include "NUVBaseUnknown_WR.h"

#include "HostPlatform/runtime/NUVWeakControl.h"

NUVBaseUnknown_WR::NUVBaseUnknown_WR(NUVBaseUnknown* object)
    : control_(NUVWeakControl::Of(object)) {}

NUVBaseUnknown_WR::NUVBaseUnknown_WR(const NUVBaseUnknown_WR& other) : control_(other.control_) {
  if (control_) control_->AddRef();
}

// The count moves over with the pointer, so there is no AddRef; the source is emptied or both
// destructors would release it.
NUVBaseUnknown_WR::NUVBaseUnknown_WR(NUVBaseUnknown_WR&& other) noexcept
    : control_(other.control_) {
  other.control_ = nullptr;
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): AddRef comes before Reset, see below
NUVBaseUnknown_WR& NUVBaseUnknown_WR::operator=(const NUVBaseUnknown_WR& other) {
  NUVWeakControl* control = other.control_;  // taken first: `other` may be this reference
  // On self-assignment a count of 1 goes to 2 and back to 1. Releasing first could end the control
  // that is about to be stored.
  if (control) control->AddRef();
  Reset();
  control_ = control;
  return *this;
}

NUVBaseUnknown_WR& NUVBaseUnknown_WR::operator=(NUVBaseUnknown_WR&& other) noexcept {
  // Without this test a self-move would release the control in Reset and leave the reference
  // empty.
  if (this != &other) {
    Reset();
    control_ = other.control_;
    other.control_ = nullptr;
  }
  return *this;
}

NUVBaseUnknown_WR& NUVBaseUnknown_WR::operator=(NUVBaseUnknown* object) {
  // Taken before Reset, so that assigning the object already referenced keeps its control held
  // throughout.
  NUVWeakControl* control = NUVWeakControl::Of(object);
  Reset();
  control_ = control;
  return *this;
}

NUVBaseUnknown_WR::~NUVBaseUnknown_WR() {
  Reset();
}

// Test the returned reference rather than an earlier IsNull, because the object's last strong
// reference may go between the two calls.
NUVBaseUnknown_var NUVBaseUnknown_WR::Lock() const {
  NUVBaseUnknown_var strong;
  if (control_) strong.Attach(control_->Lock());
  return strong;
}

bool NUVBaseUnknown_WR::IsNull() const {
  return !control_ || control_->Expired();
}

void NUVBaseUnknown_WR::Reset() {
  if (control_) {
    NUVWeakControl* old = control_;
    // Cleared before the release, so the member never points to a control that Release may have
    // ended, and a second Reset does nothing.
    control_ = nullptr;
    old->Release();
  }
}
