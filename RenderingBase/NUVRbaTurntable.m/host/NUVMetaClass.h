#pragma once

#include <cstddef>

#include "NUVBaseUnknown.h"

// Kinds of class the runtime knows.
enum ENUMTypeOfClass {
  TypeOfClass_Unknown = 0,
  TypeOfClass_Implementation = 1,  // a class of its own, described with its base or interface
  TypeOfClass_Component = 2,       // a component created by type name through its factory
  TypeOfClass_Interface = 3,
};

// Description of a class in the component runtime: identity, name and ancestry. Meta classes are
// made once per class name and live for the life of the process.
//
// A host provides: one meta class per name, with IsAKindOf following the declared ancestry.
class NUV_HOST_API NUVMetaClass {
 public:
  const GUID& GetClassId() const;
  const char* GetClassName() const;
  ENUMTypeOfClass GetTypeOfClass() const;
  // The base class or the implemented interface given at registration; null for a root.
  NUVMetaClass* GetParent() const;
  // The name under which the runtime creates the component ("NUVNull": none).
  const char* GetTypeName() const;
  const char* GetFrameworkName() const;
  std::size_t GetObjectSize() const;

  // Whether this class is `className` or derives from it, through its base or its interface.
  int IsAKindOf(const char* className) const;
  int IsAKindOf(const NUVMetaClass* other) const;

  // The meta class registered under `className`, or null.
  static NUVMetaClass* Find(const char* className);

 private:
  NUVMetaClass() = default;
  ~NUVMetaClass() = default;
  friend class NUVMetaClassRegistry;
  class Impl;
  Impl* impl_ = nullptr;
};

// The meta class of `className`: made at the first call, answered as it is at every later one.
// The class id is derived from the name, so it is the same in every process.
NUV_HOST_API NUVMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                                  NUVMetaClass* parent, const char* typeName,
                                                  const char* frameworkName,
                                                  std::size_t objectSize);
