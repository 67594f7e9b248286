#pragma once

#include "NUVBaseUnknown.h"

class NUVMetaClass;

// Creation function of a class: a new object holding one reference, or null.
typedef NUVBaseUnknown* (*NUVCreateItselfFunction)();

// The body of a component factory: makes the object of the class that `meta` describes and
// answers its interface `iid` with one reference for the caller (the creation reference is
// given back), or null. The object comes from, in this order:
//   1. `createItself`, when it gives an object;
//   2. the instance maker registered for `meta` (NUVRegisterInstanceMaker), for classes whose
//      creation function gives none;
//   3. otherwise the component is taken to be `first` itself, the object it extends, when that
//      object offers `iid`.
// A made object whose meta class is not of `meta`'s kind, or that does not offer `iid`, is
// released and the answer is null. `second`, the creation context, is not used.
NUV_HOST_API IUnknown* ToCreateBOA(NUVBaseUnknown* first, NUVBaseUnknown* second,
                                   NUVMetaClass* meta, const IID& iid,
                                   NUVCreateItselfFunction createItself);

// Tells the runtime how to make an object of the class `meta` describes, for ToCreateBOA. A
// later registration for the same meta class replaces the earlier one; null withdraws it.
NUV_HOST_API void NUVRegisterInstanceMaker(const NUVMetaClass* meta, NUVCreateItselfFunction maker);

// A default-constructed T on its class allocator (null when that gives no memory).
template <class T>
NUVBaseUnknown* NUVMakeInstanceOf() {
  return new T;
}

// A static object of this type registers T's instance maker while its module is loaded:
//   static NUVInstanceMakerRegistration<MyPlaySupport> myPlaySupportMaker;
//
// A host provides: ToCreateBOA making objects in that order, and the registrations it reads.
template <class T>
class NUVInstanceMakerRegistration {
 public:
  NUVInstanceMakerRegistration() {
    NUVRegisterInstanceMaker(T::MetaObject(), &NUVMakeInstanceOf<T>);
  }
};
