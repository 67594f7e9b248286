/*
 * Keeps one meta class per class name in a process-wide map and answers type queries from it. The
 * first Retrieve for a name builds the record and derives its id from the name; later calls get
 * the same pointer back. Each record points to its parent, and the IsAKindOf overloads walk those
 * links up to null. A parent therefore has to be retrieved before its children, as its pointer is
 * an argument of their call.
 */
#include "NUVMetaClass.h"

#include <cstring>
#include <map>
#include <string>

#include "HostPlatform/runtime/NUVMetaClassRegistry.h"
#include "HostPlatform/testing/NUVMetaClassCalls.h"

class NUV_HOST_LOCAL NUVMetaClass::Impl {
 public:
  GUID id{};
  std::string className;
  ENUMTypeOfClass kind = TypeOfClass_Unknown;
  // Null marks a root class and is what ends the walks in IsAKindOf.
  NUVMetaClass* parent = nullptr;
  std::string typeName;
  std::string frameworkName;
  std::size_t objectSize = 0;
};

namespace {

// Meta classes live for the life of the process: the registry is never destroyed, so they stay
// reachable for modules that are unloaded late.
struct Registry {
  // std::less<> lets find() compare a plain C string with the keys without building a std::string.
  std::map<std::string, NUVMetaClass*, std::less<>> byName;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The class id is derived from the name (two 64-bit FNV-1a hashes), so it is the same in every
// process and every run.
GUID IdFromName(const char* name) {
  uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull ^ 0x9E3779B97F4A7C15ull;
  for (const char* p = name; *p; ++p) {
    h1 = (h1 ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    // Same multiplier as h1 (0x100000001B3 is 1099511628211); the other start value and the
    // constant added per byte make the two halves differ.
    h2 = (h2 ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull + 0x632BE59BD9B4E019ull;
  }
  GUID id{};
  id.Data1 = static_cast<uint32_t>(h1 >> 32);
  id.Data2 = static_cast<uint16_t>(h1 >> 16);
  // Keeps the low 12 bits and sets the top four to 5: low bits 0xABC give 0x5ABC.
  id.Data3 = static_cast<uint16_t>((h1 & 0x0FFF) | 0x5000);  // name-based
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<uint8_t>(h2 >> (8 * i));
  // Forces the top two bits to binary 10, so 0xC5 becomes 0x85 and the byte stays within 0x80 to
  // 0xBF.
  id.Data4[0] = static_cast<uint8_t>((id.Data4[0] & 0x3F) | 0x80);
  return id;
}

}  // namespace

NUVMetaClass* NUVMetaClassRegistry::Retrieve(const char* className, ENUMTypeOfClass kind,
                                             NUVMetaClass* parent, const char* typeName,
                                             const char* frameworkName, std::size_t objectSize) {
  Registry& registry = TheRegistry();
  // Runs ahead of the name check and the lookup, so rejected and repeated calls reach it too.
  NUVMetaClassCalls::Report();
  if (!className || !*className) return nullptr;
  auto found = registry.byName.find(className);
  // The first registration wins: a later call with another kind, parent or size changes nothing.
  if (found != registry.byName.end()) return found->second;
  auto* meta = new NUVMetaClass;
  meta->impl_ = new NUVMetaClass::Impl;
  meta->impl_->id = IdFromName(className);
  meta->impl_->className = className;
  meta->impl_->kind = kind;
  meta->impl_->parent = parent;
  // Null is replaced because a std::string cannot be assigned from it; an empty name stays empty.
  meta->impl_->typeName = typeName ? typeName : "NUVNull";
  meta->impl_->frameworkName = frameworkName ? frameworkName : "";
  meta->impl_->objectSize = objectSize;
  registry.byName.emplace(className, meta);
  return meta;
}

// Never creates an entry, so a class not yet retrieved gives null.
NUVMetaClass* NUVMetaClassRegistry::Find(const char* className) {
  if (!className) return nullptr;
  Registry& registry = TheRegistry();
  auto found = registry.byName.find(className);
  return found == registry.byName.end() ? nullptr : found->second;
}

NUVMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                     NUVMetaClass* parent, const char* typeName,
                                     const char* frameworkName, std::size_t objectSize) {
  return NUVMetaClassRegistry::Retrieve(className, kind, parent, typeName, frameworkName,
                                        objectSize);
}

const GUID& NUVMetaClass::GetClassId() const {
  return impl_->id;
}
// The pointer refers to the stored string and stays valid because records are never freed.
const char* NUVMetaClass::GetClassName() const {
  return impl_->className.c_str();
}
ENUMTypeOfClass NUVMetaClass::GetTypeOfClass() const {
  return impl_->kind;
}
NUVMetaClass* NUVMetaClass::GetParent() const {
  return impl_->parent;
}
const char* NUVMetaClass::GetTypeName() const {
  return impl_->typeName.c_str();
}
const char* NUVMetaClass::GetFrameworkName() const {
  return impl_->frameworkName.c_str();
}
std::size_t NUVMetaClass::GetObjectSize() const {
  return impl_->objectSize;
}

// The walk starts at this class, so a class is a kind of itself; names are compared by their text.
int NUVMetaClass::IsAKindOf(const char* className) const {
  if (!className) return 0;
  for (const NUVMetaClass* m = this; m; m = m->impl_->parent)
    if (m->impl_->className == className) return 1;
  return 0;
}

// Comparing pointers is enough, since Retrieve makes one record per name.
int NUVMetaClass::IsAKindOf(const NUVMetaClass* other) const {
  if (!other) return 0;
  for (const NUVMetaClass* m = this; m; m = m->impl_->parent)
    if (m == other) return 1;
  return 0;
}

NUVMetaClass* NUVMetaClass::Find(const char* className) {
  return NUVMetaClassRegistry::Find(className);
}

// NUVBaseUnknown's type queries go through its meta class; derived classes override them.
NUVMetaClass* NUVBaseUnknown::MetaObject() {
  // The static keeps the pointer, so only the first call goes to the registry.
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("NUVBaseUnknown", TypeOfClass_Implementation, nullptr, "NUVNull",
                             "System", sizeof(NUVBaseUnknown));
  return meta;
}

NUVMetaClass* NUVBaseUnknown::GetMetaObject() const {
  return MetaObject();
}

const char* NUVBaseUnknown::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVBaseUnknown::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}
