#pragma once

#include <cstddef>
#include <cstdint>

#include "NUVHostExport.h"
#include "NUVStatus.h"

// Identifier of a class or an interface. GUID, IID and IUnknown are global, as NUVStatus.h's
// names are: the host's interfaces are declared with them.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

class NUVMetaClass;
class NUVWeakControl;

// Root of the component model: reference counting and interface lookup.
//
// A host provides: AddRef, Release and QueryInterface as the platform objects implement them.
class NUV_HOST_API IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

extern NUV_HOST_API const IID IID_IUnknown;
extern NUV_HOST_API const IID IID_NUVBaseUnknown;

// Base of every platform object. An object is created holding one reference; the last
// Release destroys it. Objects live on the class allocator below, which answers null
// instead of throwing, so every `new` of a component must be tested.
//
// A host provides: the counting, interface lookup and the class allocator; every object the
// module is given or makes follows these rules.
class NUV_HOST_API NUVBaseUnknown : public IUnknown {
 public:
  NUVBaseUnknown();
  NUVBaseUnknown(const NUVBaseUnknown& other);             // a copy has its own count
  NUVBaseUnknown& operator=(const NUVBaseUnknown& other);  // identity and count stay

  // Stores in *object the NUVBaseUnknown that offers `iid`, with a reference added.
  HRESULT QueryInterface(const IID& iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  virtual ~NUVBaseUnknown();

  // Type queries, answered through the meta class of the object's class.
  virtual NUVMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual int IsAKindOf(const char* className) const;

  // The object that implements this one: the object itself, unless it is an extension
  // (a tie) of another object.
  virtual NUVBaseUnknown* GetImpl(int kind = 0);

  static NUVMetaClass* MetaObject();

  uint32_t GetReferenceCount() const { return refCount_; }

  // Class allocator: null when memory runs out (or a test asked it to fail).
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }

 protected:
  // Lookup hook for derived classes: the object that offers the interface `iid` (whose class
  // derives from that interface), or null. QueryInterface adds the reference. The base answers
  // IID_IUnknown and IID_NUVBaseUnknown with the object itself; overrides end by calling the
  // base.
  virtual NUVBaseUnknown* FindInterface(const IID& iid);

 private:
  friend class NUVWeakControl;
  uint32_t refCount_;
  NUVWeakControl* weakControl_;
};

// Strong handle on an interface I, identified by `iid`. Built from any object, it holds the
// object's answer for that interface: null when the object offers none.
//
// Header-only: the host provides nothing beyond QueryInterface and the counting.
template <class I, const IID& iid>
class NUVHandle {
 public:
  NUVHandle() = default;
  NUVHandle(I* object) : ptr_(object) {  // NOLINT: handles convert implicitly
    if (ptr_) ptr_->AddRef();
  }
  template <class U>
  explicit NUVHandle(U* object) {
    if (!object) return;
    void* found = nullptr;
    if (SUCCEEDED(static_cast<IUnknown*>(object)->QueryInterface(iid, &found)) && found)
      ptr_ = static_cast<I*>(static_cast<NUVBaseUnknown*>(found));
  }
  NUVHandle(const NUVHandle& other) : NUVHandle(other.ptr_) {}
  NUVHandle(NUVHandle&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  NUVHandle& operator=(const NUVHandle& other) {
    NUVHandle copy(other);
    Swap(copy);
    return *this;
  }
  NUVHandle& operator=(NUVHandle&& other) noexcept {
    NUVHandle moved(static_cast<NUVHandle&&>(other));
    Swap(moved);
    return *this;
  }
  ~NUVHandle() { Reset(); }

  void Reset() {
    if (ptr_) {
      I* old = ptr_;
      ptr_ = nullptr;
      old->Release();
    }
  }
  // Takes over a reference the caller already holds.
  void Attach(I* object) {
    Reset();
    ptr_ = object;
  }

  I* operator->() const { return ptr_; }
  I& operator*() const { return *ptr_; }
  I* Get() const { return ptr_; }
  operator I*() const { return ptr_; }  // NOLINT
  explicit operator bool() const { return ptr_ != nullptr; }
  bool operator!() const { return ptr_ == nullptr; }

 private:
  void Swap(NUVHandle& other) {
    I* t = ptr_;
    ptr_ = other.ptr_;
    other.ptr_ = t;
  }
  I* ptr_ = nullptr;
};

typedef NUVHandle<NUVBaseUnknown, IID_NUVBaseUnknown> NUVBaseUnknown_var;
