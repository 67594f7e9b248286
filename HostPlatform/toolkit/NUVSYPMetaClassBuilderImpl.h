#pragma once

#include <string>
#include <vector>

#include "NUVSYPMetaClassBuilder.h"

// What a builder was given, copied, so that the module's tables may be temporaries.
class NUV_HOST_LOCAL NUVSYPMetaClassBuilder::Impl {
 public:
  struct Property {
    std::string name;
    std::string description;
    std::string unit;
    bool isInt = false;
    int readOnly = 0;
    int published = 0;
    NUVSYPDoubleGetter doubleGetter = nullptr;
    NUVSYPDoubleSetter doubleSetter = nullptr;
    NUVSYPIntGetter intGetter = nullptr;
    NUVSYPIntSetter intSetter = nullptr;
  };
  struct Event {
    std::string name;
    NUVMetaClass* argumentClass = nullptr;
    NUVSYPEventHandlerFactory factory = nullptr;
  };

  bool HasProperty(const std::string& name) const {
    for (const Property& p : properties)
      if (p.name == name) return true;
    return false;
  }

  std::vector<Property> properties;  // double and int ones, in the order given
  std::vector<Event> events;
  NUVSYPInstanceFactory factory = nullptr;
  std::string baseClassName;
  bool created = false;
};
