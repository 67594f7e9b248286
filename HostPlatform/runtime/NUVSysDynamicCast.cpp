/*
 * Answers `object` itself, with no reference added, when its meta class is a kind of `meta`, else
 * null.
 */
#include "NUVSysDynamicCast.h"

NUVBaseUnknown* NUVSysDynamicCast(NUVBaseUnknown* object, const NUVMetaClass* meta) {
  if (!object || !meta) return nullptr;
  const NUVMetaClass* own = object->GetMetaObject();
  return own && own->IsAKindOf(meta) ? object : nullptr;
}
