/*
 * Collects what a module says about one of its classes: properties, events, the instance factory
 * and the base class. The Set methods copy usable table entries into the builder's Impl and may be
 * called repeatedly, since they append. CreateMetaClass must be called as well, because
 * NUVSypClassDescription::For rejects a builder that was not marked as created.
 */
#include "NUVSYPMetaClassBuilder.h"

#include <cstring>

#include "HostPlatform/toolkit/NUVSYPMetaClassBuilderImpl.h"

NUVSYPMetaClassBuilder::NUVSYPMetaClassBuilder()
    : className(""), description(""), category(""), impl_(new Impl) {}

NUVSYPMetaClassBuilder::~NUVSYPMetaClassBuilder() {
  delete impl_;
}

namespace {

// A std::string must not be built from a null pointer, so an absent text becomes an empty one.
std::string Text(const char* text) {
  return text ? text : "";
}

bool IsType(const char* typeName, const char* expected) {
  return typeName && std::strcmp(typeName, expected) == 0;
}

}  // namespace

void NUVSYPMetaClassBuilder::SetProperties(int& count,
                                           const NUVSYPMetaClassBuilderPropertyStruct* table) {
  // On return count holds the number of entries accepted by this call, not the total. With three
  // entries, one of them nameless, it goes from 3 to 2; with a null table it becomes 0.
  int kept = 0;
  for (int i = 0; table && i < count; ++i) {
    const NUVSYPMetaClassBuilderPropertyStruct& entry = table[i];
    if (!entry.name || !*entry.name || !IsType(entry.typeName, "double") || !entry.getter) continue;
    // Double and int properties share one list, so a name may be used once across both tables; the
    // first entry given wins.
    if (impl_->HasProperty(entry.name)) continue;
    Impl::Property property;
    property.name = entry.name;
    property.description = Text(entry.description);
    property.unit = Text(entry.unit);
    property.readOnly = entry.readOnly;
    property.published = entry.published;
    property.doubleGetter = entry.getter;
    // The setter may be null, unlike the getter: such a property can be read, and writers test for
    // the setter before calling it.
    property.doubleSetter = entry.setter;
    impl_->properties.push_back(std::move(property));
    ++kept;
  }
  count = kept;
}

void NUVSYPMetaClassBuilder::SetProperties_int(
    int& count, const NUVSYPMetaClassBuilderPropertyStruct_int* table) {
  int kept = 0;
  for (int i = 0; table && i < count; ++i) {
    const NUVSYPMetaClassBuilderPropertyStruct_int& entry = table[i];
    if (!entry.name || !*entry.name || !IsType(entry.typeName, "int") || !entry.getter) continue;
    if (impl_->HasProperty(entry.name)) continue;
    Impl::Property property;
    property.name = entry.name;
    property.description = Text(entry.description);
    property.unit = Text(entry.unit);
    property.isInt = true;
    property.readOnly = entry.readOnly;
    property.published = entry.published;
    property.intGetter = entry.getter;
    property.intSetter = entry.setter;
    impl_->properties.push_back(std::move(property));
    ++kept;
  }
  count = kept;
}

void NUVSYPMetaClassBuilder::SetEventHandlers(
    int& count, const NUVSYPMetaClassBuilderEventHandlerStruct* table) {
  int kept = 0;
  for (int i = 0; table && i < count; ++i) {
    const NUVSYPMetaClassBuilderEventHandlerStruct& entry = table[i];
    // Copied into a std::string at once, because the converted text is a temporary that ends with
    // this statement.
    const std::string name = entry.name.ConvertToChar().CastToCharPtr();
    if (name.empty() || !entry.factory) continue;
    bool known = false;
    for (const Impl::Event& e : impl_->events) known = known || e.name == name;
    if (known) continue;
    impl_->events.push_back(Impl::Event{name, entry.argumentClass, entry.factory});
    ++kept;
  }
  count = kept;
}

void NUVSYPMetaClassBuilder::CreateMetaClass(NUVSYPInstanceFactory factory,
                                             const char* baseClassName) {
  impl_->factory = factory;
  // A null base name becomes empty, which ends the search through base classes.
  impl_->baseClassName = Text(baseClassName);
  impl_->created = true;
}
