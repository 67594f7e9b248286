#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/toolkit/NUVSYPMetaClassBuilderImpl.h"
#include "NUVSYPMetaClassBuilder.h"

// The toolkit's copy of a class's introspection description, read from the builder that the
// class's module registered in the dictionary under "<class name>SYPMetaClassBuilder".
// Descriptions are kept once read; a class without one is looked up again at each request, so
// that a module loaded later is found.
class NUV_HOST_LOCAL NUVSypClassDescription {
 public:
  using Property = NUVSYPMetaClassBuilder::Impl::Property;
  using Event = NUVSYPMetaClassBuilder::Impl::Event;

  std::string className;
  std::string baseClassName;
  std::string description;
  std::string category;
  NUVSYPInstanceFactory factory = nullptr;
  std::vector<Property> properties;
  std::vector<Event> events;

  // The property or event `name` of this class or, failing that, of its bases; null when none.
  const Property* FindProperty(std::string_view name) const;
  const Event* FindEvent(std::string_view name) const;

  // The description of `className`, or null.
  static const NUVSypClassDescription* For(const char* className);
  // The description of the object's class or, failing that, of the nearest class it derives
  // from that has one (its meta class tells); null when none has.
  static const NUVSypClassDescription* ForObject(const NUVBaseUnknown* object);
  // Forgets every description read (for tests).
  static void ForgetAll();
};
