/*
 * Gives the interface its IID and a meta class below NUVBaseUnknown's, and answers queries for
 * that IID.
 */
#include "NUVISYPIntrospectable.h"

#include "NUVMetaClass.h"

const IID IID_NUVISYPIntrospectable = {
    0x6E7A0001, 0x0301, 0x4E55, {0x56, 0x53, 0x59, 0x50, 0x49, 0x4E, 0x54, 0x01}};

NUVMetaClass* NUVISYPIntrospectable::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVISYPIntrospectable", TypeOfClass_Interface,
                                                     NUVBaseUnknown::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVISYPIntrospectable));
  return meta;
}

NUVBaseUnknown* NUVISYPIntrospectable::FindInterface(const IID& iid) {
  if (iid == IID_NUVISYPIntrospectable) return this;
  // Other ids go to the base class, so the interfaces it answers for stay reachable.
  return NUVBaseUnknown::FindInterface(iid);
}
