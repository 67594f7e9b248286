#pragma once

#include <string>

#include "NUVAdapterIMavletPlaySupport.h"
#include "NUVAdapterIMavletPlayerCusto.h"
#include "NUVMetaClass.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"

// Components registered by this test program at load, as a module registers its own: a play
// support whose creation function gives nothing, and the player customisation it names.
namespace testcomponents {

inline constexpr const char* kPlayerCustoType = "Test_PlayerCusto";

class TestPlaySupport : public NUVAdapterIMavletPlaySupport {
 public:
  static int alive;
  TestPlaySupport() { ++alive; }
  ~TestPlaySupport() override { --alive; }

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  static NUVBaseUnknown* CreateItself() { return nullptr; }

  HRESULT IsAllowed(unsigned char& allowed, NUVUnicodeString&) override {
    allowed = 1;
    return S_OK;
  }
  HRESULT GetPlayCustoComponentID(NUVString& id) override {
    id = kPlayerCustoType;
    return S_OK;
  }
};

class TestPlayerCusto : public NUVAdapterIMavletPlayerCusto {
 public:
  static int alive;
  TestPlayerCusto() { ++alive; }
  ~TestPlayerCusto() override { --alive; }

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  static NUVBaseUnknown* CreateItself() { return new TestPlayerCusto; }

  HRESULT Init(NUVPathElement*) override {
    flags |= 2;
    return S_OK;
  }
  HRESULT Init(NUVBaseUnknown*) override {
    flags |= 1;
    return S_OK;
  }
  HRESULT Play() override { return flags == 3 ? S_OK : E_FAIL; }

  int flags = 0;
};

// Not registered anywhere: a class the runtime knows no maker for.
class Unregistered : public NUVAdapterIMavletPlaySupport {
 public:
  static int alive;
  Unregistered() { ++alive; }
  ~Unregistered() override { --alive; }
  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
};

// How often the builder entry's factory ran.
int BuilderFactoryCalls();

}  // namespace testcomponents

extern "C" IUnknown* CreateBOANUVIMavletPlaySupportTestPlaySupport(NUVBaseUnknown* first,
                                                                   NUVBaseUnknown* second);
extern "C" IUnknown* CreateBOANUVIMavletPlayerCustoTestPlayerCusto(NUVBaseUnknown* first,
                                                                   NUVBaseUnknown* second);
