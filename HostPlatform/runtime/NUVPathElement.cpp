/*
 * Keeps an ordered list of objects that can be read by index, and gives the class its id, meta
 * class and interface lookup.
 */
#include "NUVPathElement.h"

#include "NUVMetaClass.h"

const IID IID_NUVPathElement = {
    0x6E7A0001, 0x0101, 0x4E55, {0x56, 0x50, 0x41, 0x54, 0x48, 0x45, 0x4C, 0x01}};

NUVBaseUnknown* NUVPathElement::GetItem(int index) const {
  // Negative indexes must be turned away before the cast below, which would make them huge
  // unsigned values.
  if (index < 0 || index >= GetSize()) return nullptr;
  return items_[static_cast<std::size_t>(index)].Get();
}

// A null object is skipped without notice, so indexes count accepted objects only: after adding A,
// null and B, index 1 is B.
void NUVPathElement::AddChild(NUVBaseUnknown* object) {
  if (object) items_.emplace_back(object);
}

NUVMetaClass* NUVPathElement::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVPathElement", TypeOfClass_Implementation,
                                                     NUVBaseUnknown::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVPathElement));
  return meta;
}

NUVMetaClass* NUVPathElement::GetMetaObject() const {
  return MetaObject();
}

// The class's own id is tested first, and the base then handles the root interfaces.
NUVBaseUnknown* NUVPathElement::FindInterface(const IID& iid) {
  if (iid == IID_NUVPathElement) return this;
  return NUVBaseUnknown::FindInterface(iid);
}
