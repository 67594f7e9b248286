#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMetaClass.h"

// The object itself when its class, as its meta class tells (GetMetaObject), is `meta` or
// derives from it through its bases or implemented interfaces; else null. Null in, null out.
// No reference is added.
NUV_HOST_API NUVBaseUnknown* NUVSysDynamicCast(NUVBaseUnknown* object, const NUVMetaClass* meta);

// Typed form, against T::MetaObject(). The meta classes decide; the language's cast then
// confirms, so a class registered with a wrong ancestry yields null rather than a bad pointer.
template <class T>
T* NUVSysDynamicCast(NUVBaseUnknown* object) {
  return dynamic_cast<T*>(NUVSysDynamicCast(object, T::MetaObject()));
}
