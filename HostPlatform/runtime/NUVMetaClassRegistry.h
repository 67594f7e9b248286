/*
 * Gives static access to one shared table: Retrieve adds a missing class or returns the existing
 * one, Find only looks it up.
 */
#pragma once

#include <cstddef>

#include "NUVMetaClass.h"

// The process's meta classes, by class name.
class NUVMetaClassRegistry {
 public:
  static NUVMetaClass* Retrieve(const char* className, ENUMTypeOfClass kind, NUVMetaClass* parent,
                                const char* typeName, const char* frameworkName,
                                std::size_t objectSize);
  static NUVMetaClass* Find(const char* className);
};
