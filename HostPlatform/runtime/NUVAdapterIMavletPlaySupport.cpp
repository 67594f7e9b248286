/*
 * Gives the play-support interface its default answers: a fixed player name and an object that is
 * stored and handed back, with E_NOTIMPL for the rest.
 */
#include "NUVAdapterIMavletPlaySupport.h"

#include "NUVMetaClass.h"
#include "NUVString.h"

// The parent's meta class is an argument of the call, so it is registered before this one.
NUVMetaClass* NUVAdapterIMavletPlaySupport::MetaObject() {
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("NUVAdapterIMavletPlaySupport", TypeOfClass_Implementation,
                             NUVIMavletPlaySupport::MetaObject(), "NUVNull", "System",
                             sizeof(NUVAdapterIMavletPlaySupport));
  return meta;
}

NUVMetaClass* NUVAdapterIMavletPlaySupport::GetMetaObject() const {
  return MetaObject();
}

HRESULT NUVAdapterIMavletPlaySupport::IsAllowed(unsigned char&, NUVUnicodeString&) {
  return E_NOTIMPL;
}

HRESULT NUVAdapterIMavletPlaySupport::GetPlayer(NUVString& player) {
  player = kDefaultPlayer;
  return S_OK;
}

HRESULT NUVAdapterIMavletPlaySupport::GetPlayCustoComponentID(NUVString&) {
  return E_NOTIMPL;
}

HRESULT NUVAdapterIMavletPlaySupport::SetObject(NUVBaseUnknown* object) {
  object_ = NUVBaseUnknown_var(object);
  return S_OK;
}

// On success the caller owns a reference of its own and must release it.
HRESULT NUVAdapterIMavletPlaySupport::GetObject(NUVBaseUnknown** object) {
  if (!object) return E_FAIL;
  *object = object_.Get();
  // With no object stored, the caller's pointer has already been set to null when E_FAIL is
  // returned.
  if (!*object) return E_FAIL;
  (*object)->AddRef();
  return S_OK;
}
