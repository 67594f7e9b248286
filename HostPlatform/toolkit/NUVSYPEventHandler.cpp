/*
 * Gives event handlers their construction and their class identity. MetaObject obtains the meta
 * class on its first call, passing that of NUVBaseUnknown, and the other queries answer from the
 * one it keeps.
 */
#include "NUVSYPEventHandler.h"

#include "NUVMetaClass.h"

NUVSYPEventHandler::NUVSYPEventHandler() = default;

NUVSYPEventHandler::~NUVSYPEventHandler() = default;

NUVMetaClass* NUVSYPEventHandler::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject(
      "NUVSYPEventHandler", TypeOfClass_Implementation, NUVBaseUnknown::MetaObject(), "NUVNull",
      "System", sizeof(NUVSYPEventHandler));
  return meta;
}

NUVMetaClass* NUVSYPEventHandler::GetMetaObject() const {
  return MetaObject();
}

const char* NUVSYPEventHandler::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVSYPEventHandler::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}
