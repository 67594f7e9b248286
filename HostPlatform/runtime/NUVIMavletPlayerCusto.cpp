/*
 * Gives the player customisation interface its id, its meta class and its step in the interface
 * lookup.
 */
#include "NUVIMavletPlayerCusto.h"

#include "NUVMetaClass.h"

const IID IID_NUVIMavletPlayerCusto = {
    0x6E7A0001, 0x0201, 0x4E55, {0x56, 0x4D, 0x50, 0x43, 0x55, 0x53, 0x54, 0x01}};

// With NUVBaseUnknown as parent, a dictionary search for that base also finds entries registered
// with this interface.
NUVMetaClass* NUVIMavletPlayerCusto::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVIMavletPlayerCusto", TypeOfClass_Interface,
                                                     NUVBaseUnknown::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVIMavletPlayerCusto));
  return meta;
}

NUVBaseUnknown* NUVIMavletPlayerCusto::FindInterface(const IID& iid) {
  if (iid == IID_NUVIMavletPlayerCusto) return this;
  return NUVBaseUnknown::FindInterface(iid);
}
