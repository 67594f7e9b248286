#pragma once

#include <optional>
#include <string>
#include <vector>

#include "NUVFillDictionary.h"

class NUVMetaClass;

// One entry of the dictionary, as NUVFillDictionary made it.
struct NUV_HOST_API NUVDictionaryEntry {
  enum class Kind { Component, Builder };
  Kind kind = Kind::Component;
  // A component entry is named after its class (its meta class's name), a builder entry by the
  // name it was registered with.
  std::string name;
  NUVMetaClass* component = nullptr;           // component entries
  NUVMetaClass* interfaceMeta = nullptr;       // component entries
  NUVComponentFactory factory = nullptr;       // component entries
  NUVBuilderFactory builderFactory = nullptr;  // builder entries
  void* reserved = nullptr;
  int flags = 0;

  bool IsActive() const;
  // The type name under which the component is created ("NUVNull" when it has none).
  std::string TypeName() const;
};

// The host's side of the dictionary, for the player, the toolkit, nuvhost and tests: what the
// loaded modules registered, and the creation of their components and builders. Lookups skip
// inactive entries; where several entries match, the first registered wins.
class NUV_HOST_API NUVDictionary {
 public:
  // Every entry, active or not, in registration order.
  static std::vector<NUVDictionaryEntry> Entries();

  // The component entries whose interface is `interfaceMeta` or derives from it.
  static std::vector<NUVDictionaryEntry> FindByInterface(const NUVMetaClass* interfaceMeta);
  static std::vector<NUVDictionaryEntry> FindByInterface(const char* interfaceName);
  // The component registered under the type name `typeName` ("Rendering_PlayerCusto").
  static std::optional<NUVDictionaryEntry> FindByTypeName(const char* typeName);
  // The entry named `name`: a component's class name or a builder's name.
  static std::optional<NUVDictionaryEntry> FindByName(const char* name);

  // Calls the entry's factory with `first` and `second`; the component with one reference for
  // the caller, or null (no factory, a builder entry, or the factory gave nothing).
  static NUVBaseUnknown* Create(const NUVDictionaryEntry& entry, NUVBaseUnknown* first = nullptr,
                                NUVBaseUnknown* second = nullptr);
  // Create on the component registered under `typeName`; null when there is none.
  static NUVBaseUnknown* CreateComponent(const char* typeName);
  // The builder of the entry named `name`, owned by the caller; null when there is none.
  static NUVSYPMetaClassBuilder* CreateBuilder(const char* name);

 private:
  friend class NUVFillDictionary;
  static void Add(NUVDictionaryEntry entry);
};
