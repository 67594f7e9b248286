#pragma once

#include "NUVISYPIntrospectable.h"

class NUVMetaClass;

// The toolkit's implementation of NUVISYPIntrospectable: an extension of the described object,
// made by the object when it is asked for the interface. Its meta class derives from the
// interface's, so NUVSysDynamicCast of the interface's implementation object (GetImpl(1)) to
// NUVISYPIntrospectable::MetaObject() finds the adapter.
//
// A host's toolkit provides: the adapter's implementation over the registered description.
class NUV_HOST_API NUVSYPIntrospectableAdapter : public NUVISYPIntrospectable {
 public:
  // Extends `object` (not referenced: the object cuts the link when it ends).
  explicit NUVSYPIntrospectableAdapter(NUVBaseUnknown* object);
  ~NUVSYPIntrospectableAdapter() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  // Kind 0: the object extended (the adapter itself once that object is gone). Kind 1: the
  // implementation of the interface, the adapter itself.
  NUVBaseUnknown* GetImpl(int kind = 0) override;

  const char* GetSypClassName() override;
  HRESULT GetDoubleProperty(const char* name, double& value) override;
  HRESULT SetDoubleProperty(const char* name, double value) override;
  HRESULT GetIntProperty(const char* name, int& value) override;
  HRESULT SetIntProperty(const char* name, int value) override;
  HRESULT RaiseEvent(const char* name, NUVBaseUnknown* sender) override;

  // Announces that the object changed the property `propertyName` on its own: the toolkit
  // reads it again into every control bound to it and tells its observers. E_FAIL once the
  // object is gone.
  HRESULT DispatchModifyProperty(const char* propertyName);

  // Called by the extended object when it ends.
  void Detach();

 private:
  NUVBaseUnknown* object_;
};
