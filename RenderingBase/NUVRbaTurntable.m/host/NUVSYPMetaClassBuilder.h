#pragma once

#include "NUVBaseUnknown.h"
#include "NUVUnicodeString.h"

class NUVMetaClass;
class NUVSYPEventHandler;

// Accessors of a published property. Each is given the described object; the toolkit passes
// only instances of the described class.
typedef NUVBaseUnknown_var (*NUVSYPDoubleGetter)(NUVBaseUnknown* object);  // boxed double
typedef void (*NUVSYPDoubleSetter)(NUVBaseUnknown* object, const NUVBaseUnknown_var& value);
typedef int (*NUVSYPIntGetter)(NUVBaseUnknown* object);
typedef void (*NUVSYPIntSetter)(NUVBaseUnknown* object, int value);
// A new handler of an event for `object`, owned by the caller, or null.
typedef NUVSYPEventHandler* (*NUVSYPEventHandlerFactory)(NUVBaseUnknown* object);
// A new instance of the described class holding one reference, or null.
typedef NUVBaseUnknown* (*NUVSYPInstanceFactory)();

// One property of the double table.
struct NUVSYPMetaClassBuilderPropertyStruct {
  const char* name;
  const char* description;  // help text; empty for none
  const char* typeName;     // "double"
  int readOnly;             // nonzero: the toolkit never calls the setter
  const char* unit;         // shown beside the value; empty for none
  int published;            // nonzero: styles may bind it
  NUVSYPDoubleGetter getter;
  NUVSYPDoubleSetter setter;
  int reserved;  // 0
};

// One property of the int table; the words mean what they mean in the double table.
struct NUVSYPMetaClassBuilderPropertyStruct_int {
  const char* name;
  const char* description;
  const char* typeName;  // "int"
  int readOnly;
  const char* unit;
  int published;
  NUVSYPIntGetter getter;
  NUVSYPIntSetter setter;
  int reserved;
};

// One event: its name, the class its arguments are of, and the factory of its handlers.
struct NUVSYPMetaClassBuilderEventHandlerStruct {
  NUVUnicodeString name;
  NUVMetaClass* argumentClass;
  NUVSYPEventHandlerFactory factory;
};

// The introspection description of a class, as its module hands it to the toolkit: a derived
// class fills it in its constructor. The toolkit finds the builder's factory in the dictionary
// under "<class name>SYPMetaClassBuilder", makes a builder, reads it and deletes it. The builder
// keeps copies of what it is given, so the tables may be temporaries of the constructor.
//
// A host's toolkit provides: reading the builder's tables into the class's description.
class NUV_HOST_API NUVSYPMetaClassBuilder {
 public:
  NUVSYPMetaClassBuilder();
  virtual ~NUVSYPMetaClassBuilder();
  NUVSYPMetaClassBuilder(const NUVSYPMetaClassBuilder&) = delete;
  NUVSYPMetaClassBuilder& operator=(const NUVSYPMetaClassBuilder&) = delete;

  // Each adds `count` entries of `table`. Entries without a name, with a type other than the
  // table's, or without a getter are left out; on return `count` is the number of entries
  // kept. A name given twice keeps its first entry.
  void SetProperties(int& count, const NUVSYPMetaClassBuilderPropertyStruct* table);
  void SetProperties_int(int& count, const NUVSYPMetaClassBuilderPropertyStruct_int* table);
  void SetEventHandlers(int& count, const NUVSYPMetaClassBuilderEventHandlerStruct* table);

  // Completes the description with the factory of new instances and the name of the class the
  // described class derives from (whose own published properties and events it inherits).
  // A builder whose CreateMetaClass was not called describes nothing.
  void CreateMetaClass(NUVSYPInstanceFactory factory, const char* baseClassName);

  // Texts of the description: the name of the described class, a description and a category
  // (empty for none). Set by the derived constructor; the pointers must outlive the builder.
  const char* className;
  const char* description;
  const char* category;

 private:
  friend class NUVSypClassDescription;
  class Impl;
  Impl* impl_;
};
