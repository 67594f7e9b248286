#include "NUVBaseUnknown.h"

#include <cstdlib>

#include "HostPlatform/runtime/NUVWeakControl.h"
#include "HostPlatform/testing/NUVAllocationFault.h"

// {6E7A0001-...}: fixed identifiers of the two root interfaces.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_NUVBaseUnknown = {
    0x6E7A0001, 0x0001, 0x4E55, {0x56, 0x42, 0x41, 0x53, 0x45, 0, 0, 1}};

NUVBaseUnknown::NUVBaseUnknown() : refCount_(1), weakControl_(nullptr) {}

NUVBaseUnknown::NUVBaseUnknown(const NUVBaseUnknown&) : NUVBaseUnknown() {}

// The count and the weak control belong to the object, not to its value: nothing is copied,
// so assigning an object to itself is harmless.
// NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
NUVBaseUnknown& NUVBaseUnknown::operator=(const NUVBaseUnknown&) {
  return *this;
}

NUVBaseUnknown::~NUVBaseUnknown() {
  if (weakControl_) {
    weakControl_->ObjectDestroyed();
    weakControl_->Release();
    weakControl_ = nullptr;
  }
}

HRESULT NUVBaseUnknown::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_FAIL;
  *object = nullptr;
  NUVBaseUnknown* found = FindInterface(iid);
  if (!found) return E_NOINTERFACE;
  found->AddRef();
  *object = found;
  return S_OK;
}

NUVBaseUnknown* NUVBaseUnknown::FindInterface(const IID& iid) {
  if (iid == IID_IUnknown || iid == IID_NUVBaseUnknown) return this;
  return nullptr;
}

uint32_t NUVBaseUnknown::AddRef() {
  return ++refCount_;
}

uint32_t NUVBaseUnknown::Release() {
  if (refCount_ == 0) return 0;  // already being destroyed
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

NUVBaseUnknown* NUVBaseUnknown::GetImpl(int) {
  return this;
}

void* NUVBaseUnknown::operator new(std::size_t size) noexcept {
  if (NUVAllocationFault::Fails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void NUVBaseUnknown::operator delete(void* block) noexcept {
  std::free(block);
}
