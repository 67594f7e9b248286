/*
 * Answers the player's two questions with constants, without consulting the animator or any other
 * state. The remaining methods answer runtime type queries, and those that need the meta class
 * reach it through MetaObject, which fills one shared static pointer on first use.
 */
#include "NUVRbaTurntablePlaySupport.h"

#include "NUVMetaClass.h"
#include "NUVString.h"

NUVMetaClass* NUVRbaTurntablePlaySupport::meta_object = nullptr;

NUVMetaClass* NUVRbaTurntablePlaySupport::MetaObject() {
  // A null result is not remembered as a failure, so the next call tries the retrieval again.
  if (!meta_object)
    meta_object = fct_RetrieveMetaObject("NUVRbaTurntablePlaySupport", TypeOfClass_Implementation,
                                         NUVIMavletPlaySupport::MetaObject(), "NUVNull",
                                         "RenderingBase", sizeof(NUVRbaTurntablePlaySupport));
  return meta_object;
}

NUVMetaClass* NUVRbaTurntablePlaySupport::GetMetaObject() const {
  return MetaObject();
}

const GUID& NUVRbaTurntablePlaySupport::ClassId() {
  return MetaObject()->GetClassId();
}

const char* NUVRbaTurntablePlaySupport::ClassName() {
  return MetaObject()->GetClassName();
}

const char* NUVRbaTurntablePlaySupport::IsA() const {
  return ClassName();
}

int NUVRbaTurntablePlaySupport::IsAKindOf(const char* className) const {
  return MetaObject()->IsAKindOf(className);
}

// The play support is made by the runtime from its dictionary entry, not by this function.
NUVBaseUnknown* NUVRbaTurntablePlaySupport::CreateItself() {
  return nullptr;
}

NUVRbaTurntablePlaySupport::NUVRbaTurntablePlaySupport() = default;
NUVRbaTurntablePlaySupport::~NUVRbaTurntablePlaySupport() = default;

HRESULT NUVRbaTurntablePlaySupport::IsAllowed(unsigned char& allowed, NUVUnicodeString&) {
  allowed = 1;
  return S_OK;
}

HRESULT NUVRbaTurntablePlaySupport::GetPlayCustoComponentID(NUVString& id) {
  // The same string is given to the meta class of NUVRbaTurntablePlayerCusto, so change both
  // together.
  id = "Rendering_PlayerCusto";
  return S_OK;
}
