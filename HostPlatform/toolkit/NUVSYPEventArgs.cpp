/*
 * Carries an event's name to the handler that receives it and gives the object its place in the
 * runtime's class system. MetaObject obtains the meta class on its first call and keeps it in a
 * static; IsA and IsAKindOf answer from that same one.
 */
#include "NUVSYPEventArgs.h"

#include "NUVMetaClass.h"

// NOLINTNEXTLINE(modernize-pass-by-value): the signature is the one host/ declares
NUVSYPEventArgs::NUVSYPEventArgs(const NUVUnicodeString& eventName) : eventName_(eventName) {}

NUVSYPEventArgs::~NUVSYPEventArgs() = default;

NUVMetaClass* NUVSYPEventArgs::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVSYPEventArgs", TypeOfClass_Implementation,
                                                     NUVBaseUnknown::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVSYPEventArgs));
  return meta;
}

NUVMetaClass* NUVSYPEventArgs::GetMetaObject() const {
  return MetaObject();
}

const char* NUVSYPEventArgs::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVSYPEventArgs::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}
