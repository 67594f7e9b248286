#pragma once

#include "NUVBaseUnknown.h"

class NUVMetaClass;
class NUVSYPMetaClassBuilder;

// Factory of a component, exported by its module with a plain name (extern "C"). The runtime
// passes the object the component extends and a creation context (both may be null); the
// answer is the component's interface with one reference for the caller, or null.
typedef IUnknown* (*NUVComponentFactory)(NUVBaseUnknown* first, NUVBaseUnknown* second);

// Factory of a widget's meta-class builder; the caller owns (and deletes) the builder.
typedef NUVSYPMetaClassBuilder* (*NUVBuilderFactory)();

// Flags of a component entry.
enum NUVFillDictionaryFlags {
  NUVFillDictionary_Active = 1,  // the entry is found by lookups; without it, only listed
};

// One entry of the platform's dictionary, made by a static object of a module while the module
// is loaded. Entries are kept in the order they are made and are never withdrawn, not even
// when the object is destroyed.
//
// A host provides: a dictionary that keeps the module's entries in order and lets its player
// find them by interface and by type name.
class NUV_HOST_API NUVFillDictionary {
 public:
  // A component: its meta class (which names it and holds its type name), the meta class of
  // the interface it implements, its factory, a reserved pointer (null) and flags.
  NUVFillDictionary(NUVMetaClass* component, NUVMetaClass* interfaceMeta,
                    NUVComponentFactory factory, void* reserved, int flags);
  // A meta-class builder, found by `name`.
  NUVFillDictionary(const char* name, NUVBuilderFactory factory);

  NUVFillDictionary(const NUVFillDictionary&) = delete;
  NUVFillDictionary& operator=(const NUVFillDictionary&) = delete;
};
