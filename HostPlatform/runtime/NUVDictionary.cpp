/*
 * Keeps the process-wide list of registered components and builders, searches it and creates
 * objects from it. Add appends under a mutex, while the searches walk a copy in registration
 * order. The first match therefore wins, and an entry added during a search is not seen by it.
 * CreateComponent and CreateBuilder first find an entry, then run its factory with the mutex
 * released.
 */
#include "HostPlatform/runtime/NUVDictionary.h"

#include <cstring>
#include <mutex>

#include "NUVMetaClass.h"

namespace {

// Never destroyed: modules may register from their static initialisers before or after ours,
// and entries are never withdrawn.
struct Registry {
  // Guards entries and is held only while one is appended or the whole list is copied.
  std::mutex mutex;
  std::vector<NUVDictionaryEntry> entries;
};

// The language runs this initialiser once, even if several threads make the first call together.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// A copy, so that factories run without the lock and may themselves register entries.
std::vector<NUVDictionaryEntry> Snapshot() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.entries;
}

}  // namespace

// Builder entries are registered without flags, so they count as active by their kind. For
// components only the active bit is tested, and other bits may be set beside it.
bool NUVDictionaryEntry::IsActive() const {
  return kind == Kind::Builder || (flags & NUVFillDictionary_Active) != 0;
}

std::string NUVDictionaryEntry::TypeName() const {
  return component ? component->GetTypeName() : "NUVNull";
}

// Duplicates are not refused: a later entry of the same name stays hidden from the single-result
// lookups but still appears in Entries.
void NUVDictionary::Add(NUVDictionaryEntry entry) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.entries.push_back(std::move(entry));
}

std::vector<NUVDictionaryEntry> NUVDictionary::Entries() {
  return Snapshot();
}

// IsAKindOf climbs the parents, so an entry registered with a derived interface is also found
// through its base. Matches are moved out of the snapshot, which leaves the registry's own entries
// intact.
std::vector<NUVDictionaryEntry> NUVDictionary::FindByInterface(const NUVMetaClass* interfaceMeta) {
  std::vector<NUVDictionaryEntry> found;
  if (!interfaceMeta) return found;
  for (auto& entry : Snapshot())
    if (entry.IsActive() && entry.interfaceMeta && entry.interfaceMeta->IsAKindOf(interfaceMeta))
      found.push_back(std::move(entry));
  return found;
}

// Compares class names along the parent chain, for callers that have no meta class at hand.
std::vector<NUVDictionaryEntry> NUVDictionary::FindByInterface(const char* interfaceName) {
  std::vector<NUVDictionaryEntry> found;
  if (!interfaceName) return found;
  for (auto& entry : Snapshot())
    if (entry.IsActive() && entry.interfaceMeta && entry.interfaceMeta->IsAKindOf(interfaceName))
      found.push_back(std::move(entry));
  return found;
}

std::optional<NUVDictionaryEntry> NUVDictionary::FindByTypeName(const char* typeName) {
  // Every component without a type name reports "NUVNull", so searching for it would return an
  // arbitrary untyped one.
  if (!typeName || !std::strcmp(typeName, "NUVNull")) return std::nullopt;
  for (auto& entry : Snapshot())
    if (entry.IsActive() && entry.kind == NUVDictionaryEntry::Kind::Component &&
        entry.TypeName() == typeName)
      return std::move(entry);
  return std::nullopt;
}

// Components and builders share this search, and the earliest active entry wins whatever its kind.
std::optional<NUVDictionaryEntry> NUVDictionary::FindByName(const char* name) {
  if (!name) return std::nullopt;
  for (auto& entry : Snapshot())
    if (entry.IsActive() && entry.name == name) return std::move(entry);
  return std::nullopt;
}

NUVBaseUnknown* NUVDictionary::Create(const NUVDictionaryEntry& entry, NUVBaseUnknown* first,
                                      NUVBaseUnknown* second) {
  if (entry.kind != NUVDictionaryEntry::Kind::Component || !entry.factory) return nullptr;
  IUnknown* made = entry.factory(first, second);
  if (!made) return nullptr;
  // The factory answers an interface; the caller gets the object as a NUVBaseUnknown.
  void* object = nullptr;
  // QueryInterface adds the caller's reference before the factory's is released: a count of 1 goes
  // to 2 and back to 1. In the reverse order the component could be destroyed first. If the query
  // fails, the pointer stays null and Release gives up the factory's reference.
  made->QueryInterface(IID_NUVBaseUnknown, &object);
  made->Release();
  // NUVBaseUnknown::QueryInterface stores a NUVBaseUnknown pointer in the void pointer, so this
  // cast restores exactly that type.
  return static_cast<NUVBaseUnknown*>(object);
}

NUVBaseUnknown* NUVDictionary::CreateComponent(const char* typeName) {
  const auto entry = FindByTypeName(typeName);
  return entry ? Create(*entry) : nullptr;
}

NUVSYPMetaClassBuilder* NUVDictionary::CreateBuilder(const char* name) {
  const auto entry = FindByName(name);
  // The name may belong to a component, which has no builder factory, hence the test of the kind.
  if (!entry || entry->kind != NUVDictionaryEntry::Kind::Builder || !entry->builderFactory)
    return nullptr;
  return entry->builderFactory();
}
