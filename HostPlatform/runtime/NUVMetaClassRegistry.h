#pragma once

#include <cstddef>

#include "NUVMetaClass.h"

// The process's meta classes, by class name.
class NUV_HOST_API NUVMetaClassRegistry {
 public:
  static NUVMetaClass* Retrieve(const char* className, ENUMTypeOfClass kind, NUVMetaClass* parent,
                                const char* typeName, const char* frameworkName,
                                std::size_t objectSize);
  static NUVMetaClass* Find(const char* className);
  // Number of fct_RetrieveMetaObject calls so far (tests check that meta classes are cached).
  static long RetrieveCalls();
};
