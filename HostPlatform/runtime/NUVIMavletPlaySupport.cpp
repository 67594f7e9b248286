/*
 * Gives the play-support interface its id, its meta class under NUVBaseUnknown, and its step in
 * the interface lookup.
 */
#include "NUVIMavletPlaySupport.h"

#include "NUVMetaClass.h"

const IID IID_NUVIMavletPlaySupport = {
    0x6E7A0001, 0x0202, 0x4E55, {0x56, 0x4D, 0x50, 0x53, 0x55, 0x50, 0x50, 0x01}};

NUVMetaClass* NUVIMavletPlaySupport::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVIMavletPlaySupport", TypeOfClass_Interface,
                                                     NUVBaseUnknown::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVIMavletPlaySupport));
  return meta;
}

// Returns the object without adding a reference; QueryInterface does that for whichever pointer
// the lookup finds.
NUVBaseUnknown* NUVIMavletPlaySupport::FindInterface(const IID& iid) {
  if (iid == IID_NUVIMavletPlaySupport) return this;
  return NUVBaseUnknown::FindInterface(iid);
}
