/*
 * Finds the introspection description of a class and looks up properties and events in it. For
 * serves a description from the cache or has the dictionary create the class's builder, copies its
 * contents and deletes it. ForObject climbs the meta classes, while FindProperty and FindEvent
 * climb the base names the descriptions give.
 */
#include "HostPlatform/toolkit/NUVSypClassDescription.h"

#include <iostream>
#include <map>
#include <memory>

#include "HostPlatform/runtime/NUVDictionary.h"
#include "NUVMetaClass.h"

namespace {

std::map<std::string, std::unique_ptr<NUVSypClassDescription>, std::less<>>& Cache() {
  // Allocated once and never deleted, so the cache can still be used while other statics are
  // destroyed. The unique_ptr values keep each description at a fixed address as the map grows.
  static auto* cache =
      new std::map<std::string, std::unique_ptr<NUVSypClassDescription>, std::less<>>;
  return *cache;
}

// Bases are named, so a faulty description could name itself through others.
constexpr int kMaxBaseDepth = 32;

}  // namespace

const NUVSypClassDescription::Property* NUVSypClassDescription::FindProperty(
    std::string_view name) const {
  const NUVSypClassDescription* d = this;
  for (int depth = 0; d && depth < kMaxBaseDepth; ++depth) {
    // The class's own entries come before those of its bases, so a derived property hides a base
    // one of the same name.
    for (const Property& p : d->properties)
      if (p.name == name) return &p;
    // A base without a description ends the search, even if a class further up has one. If A names
    // B and B names A, the depth bound stops the loop after 32 steps.
    d = d->baseClassName.empty() ? nullptr : For(d->baseClassName.c_str());
  }
  return nullptr;
}

const NUVSypClassDescription::Event* NUVSypClassDescription::FindEvent(
    std::string_view name) const {
  const NUVSypClassDescription* d = this;
  for (int depth = 0; d && depth < kMaxBaseDepth; ++depth) {
    for (const Event& e : d->events)
      if (e.name == name) return &e;
    d = d->baseClassName.empty() ? nullptr : For(d->baseClassName.c_str());
  }
  return nullptr;
}

const NUVSypClassDescription* NUVSypClassDescription::For(const char* className) {
  if (!className || !*className) return nullptr;
  auto& cache = Cache();
  const auto found = cache.find(className);
  if (found != cache.end()) return found->second.get();

  // For a class Foo the entry is FooSYPMetaClassBuilder.
  const std::string entryName = std::string(className) + "SYPMetaClassBuilder";
  NUVSYPMetaClassBuilder* builder = NUVDictionary::CreateBuilder(entryName.c_str());
  if (!builder) return nullptr;
  const NUVSYPMetaClassBuilder::Impl& made = *builder->impl_;
  if (!made.created) {
    std::cerr << entryName << ": the builder describes nothing (it never called CreateMetaClass)\n";
    delete builder;
    return nullptr;
  }
  auto description = std::make_unique<NUVSypClassDescription>();
  // The requested name is kept, not the builder's own, so that it agrees with the cache key.
  description->className = className;
  description->baseClassName = made.baseClassName;
  description->description = builder->description ? builder->description : "";
  description->category = builder->category ? builder->category : "";
  description->factory = made.factory;
  // Copies, because the builder and its lists are deleted below.
  description->properties = made.properties;
  description->events = made.events;
  if (builder->className && description->className != builder->className)
    std::cerr << entryName << ": the builder names the class '" << builder->className
              << "'; it is kept as the description of " << className << "\n";
  delete builder;
  return cache.emplace(className, std::move(description)).first->second.get();
}

const NUVSypClassDescription* NUVSypClassDescription::ForObject(const NUVBaseUnknown* object) {
  if (!object) return nullptr;
  for (const NUVMetaClass* m = object->GetMetaObject(); m; m = m->GetParent())
    if (const NUVSypClassDescription* d = For(m->GetClassName())) return d;
  return nullptr;
}

void NUVSypClassDescription::ForgetAll() {
  // Destroys the descriptions, so pointers obtained earlier from For, FindProperty or FindEvent
  // must not be used afterwards.
  Cache().clear();
}
