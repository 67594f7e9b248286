#pragma once

#include "NUVBaseUnknown.h"

class NUVMetaClass;

extern NUV_HOST_API const IID IID_NUVISYPIntrospectable;

// Access to an object through its introspection description: the properties and events it
// publishes to the toolkit. A toolkit widget offers it when its class has a description. The
// order of the declarations is the order of dispatch and must not change.
//
// A host's toolkit provides: property reads and writes and event subscriptions by name,
// through the class's registered description.
class NUV_HOST_API NUVISYPIntrospectable : public NUVBaseUnknown {
 public:
  static NUVMetaClass* MetaObject();

  // Name of the described class.
  virtual const char* GetSypClassName() = 0;
  // Published properties, read and written through the description's accessors. E_FAIL when
  // there is no such property of that type or the object is gone.
  virtual HRESULT GetDoubleProperty(const char* name, double& value) = 0;
  virtual HRESULT SetDoubleProperty(const char* name, double value) = 0;
  virtual HRESULT GetIntProperty(const char* name, int& value) = 0;
  virtual HRESULT SetIntProperty(const char* name, int value) = 0;
  // Raises the published event `name` as `sender` would; E_FAIL when there is none.
  virtual HRESULT RaiseEvent(const char* name, NUVBaseUnknown* sender) = 0;

 protected:
  NUVBaseUnknown* FindInterface(const IID& iid) override;
};

typedef NUVHandle<NUVISYPIntrospectable, IID_NUVISYPIntrospectable> NUVISYPIntrospectable_var;
