/*
 * Registers components and builders as a side effect of construction. Each constructor fills an
 * entry of its kind and moves it into NUVDictionary, where lookups can find it from then on.
 */
#include "NUVFillDictionary.h"

#include "HostPlatform/runtime/NUVDictionary.h"
#include "NUVMetaClass.h"

NUVFillDictionary::NUVFillDictionary(NUVMetaClass* component, NUVMetaClass* interfaceMeta,
                                     NUVComponentFactory factory, void* reserved, int flags) {
  NUVDictionaryEntry entry;
  entry.kind = NUVDictionaryEntry::Kind::Component;
  // A null component gets an empty name, since a std::string cannot be made from a null pointer.
  entry.name = component ? component->GetClassName() : "";
  entry.component = component;
  entry.interfaceMeta = interfaceMeta;
  entry.factory = factory;
  entry.reserved = reserved;
  entry.flags = flags;
  NUVDictionary::Add(std::move(entry));
}

// Flags stay 0 here; IsActive accepts builders by their kind.
NUVFillDictionary::NUVFillDictionary(const char* name, NUVBuilderFactory factory) {
  NUVDictionaryEntry entry;
  entry.kind = NUVDictionaryEntry::Kind::Builder;
  entry.name = name ? name : "";
  entry.builderFactory = factory;
  NUVDictionary::Add(std::move(entry));
}
