#pragma once

#include "NUVAdapterIMavletPlaySupport.h"
#include "NUVAdapterIMavletPlayerCusto.h"
#include "NUVMetaClass.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"

// A player customisation that binds, plays, pauses and gives its editor's text, and answers
// E_NOTIMPL to the other buttons' calls (the adapter's answers), with the play support that
// offers it. Both are registered when the test program loads, before any module, so that the
// host's player picks them first.
namespace refusing {

inline constexpr const char* kPlayerCustoType = "Refusing_PlayerCusto";

class RefusingPlaySupport : public NUVAdapterIMavletPlaySupport {
 public:
  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  static NUVBaseUnknown* CreateItself() { return new RefusingPlaySupport; }

  HRESULT IsAllowed(unsigned char& allowed, NUVUnicodeString&) override {
    allowed = 1;
    return S_OK;
  }
  HRESULT GetPlayCustoComponentID(NUVString& id) override {
    id = kPlayerCustoType;
    return S_OK;
  }
};

class RefusingPlayerCusto : public NUVAdapterIMavletPlayerCusto {
 public:
  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  static NUVBaseUnknown* CreateItself() { return new RefusingPlayerCusto; }

  HRESULT Init(NUVPathElement*) override { return S_OK; }
  HRESULT Init(NUVBaseUnknown*) override { return S_OK; }
  HRESULT Clear() override { return S_OK; }
  HRESULT Play() override { return S_OK; }
  HRESULT Pause() override { return S_OK; }
  HRESULT GetEditorValue(NUVUnicodeString& text) override {
    text = NUVUnicodeString("10");
    return S_OK;
  }
};

}  // namespace refusing
