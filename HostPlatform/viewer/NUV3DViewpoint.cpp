#include "NUV3DViewpoint.h"

#include <cmath>

#include "HostPlatform/viewer/NUV3DViewpointImpl.h"

NUV3DViewpoint::NUV3DViewpoint() : impl_(new Impl) {}

// The copy takes the camera only: observers and an open update stay with the original.
NUV3DViewpoint::NUV3DViewpoint(const NUV3DViewpoint& other) : NUVViewpoint(other), impl_(new Impl) {
  impl_->CopyCamera(*other.impl_);
}

NUV3DViewpoint& NUV3DViewpoint::operator=(const NUV3DViewpoint& other) {
  if (this == &other) return *this;
  NUVViewpoint::operator=(other);
  impl_->CopyCamera(*other.impl_);
  impl_->Notify(*this, NUVViewpointAccess::Event::Assigned);
  return *this;
}

NUV3DViewpoint::~NUV3DViewpoint() {
  delete impl_;
}

NUVMathPointf NUV3DViewpoint::GetOrigin() const {
  return impl_->origin;
}

NUVMathDirectionf NUV3DViewpoint::GetSightDirection() const {
  return impl_->sight;
}

float NUV3DViewpoint::GetFocusDistance() const {
  return impl_->focus;
}

NUVMathDirectionf NUV3DViewpoint::GetUpDirection() const {
  return impl_->up;
}

// Single precision, as a caller would compute it from the three getters.
NUVMathPointf NUV3DViewpoint::GetTarget() const {
  return impl_->origin + impl_->focus * impl_->sight;
}

void NUV3DViewpoint::BeginModification() {
  ++impl_->depth;
}

void NUV3DViewpoint::SetOrigin(const NUVMathPointf& origin) {
  impl_->origin = origin;
}

void NUV3DViewpoint::SetSightDirectionAs(const NUVMathDirectionf& sight) {
  if (!sight.IsNull()) impl_->sight = sight;
}

// The sight is not turned towards the target: callers set it first. The distance is taken in
// double precision and rounded once.
void NUV3DViewpoint::SetTarget(const NUVMathPointf& target) {
  const double dx = static_cast<double>(target.x) - impl_->origin.x;
  const double dy = static_cast<double>(target.y) - impl_->origin.y;
  const double dz = static_cast<double>(target.z) - impl_->origin.z;
  impl_->focus = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void NUV3DViewpoint::SetFocusDistance(float distance) {
  impl_->focus = distance;
}

void NUV3DViewpoint::SetUpDirection(const NUVMathDirectionf& up) {
  if (!up.IsNull()) impl_->up = up;
}

// Nested updates tell the observer once, when the outermost one ends, if any of them asked.
void NUV3DViewpoint::EndModification(int notify) {
  if (impl_->depth > 0) --impl_->depth;
  if (notify) impl_->notifyPending = true;
  if (impl_->depth > 0 || !impl_->notifyPending) return;
  impl_->notifyPending = false;
  impl_->Notify(*this, NUVViewpointAccess::Event::Modified);
}
