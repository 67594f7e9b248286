#pragma once

#include "NUVIMavletPlaySupport.h"

// Base of play-support components: answers every operation of NUVIMavletPlaySupport, so that a
// component overrides only what it provides. IsAllowed and GetPlayCustoComponentID belong to
// the component and answer E_NOTIMPL here.
class NUV_HOST_API NUVAdapterIMavletPlaySupport : public NUVIMavletPlaySupport {
 public:
  NUVAdapterIMavletPlaySupport() = default;
  ~NUVAdapterIMavletPlaySupport() override = default;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;

  HRESULT IsAllowed(unsigned char& allowed, NUVUnicodeString& reason) override;  // E_NOTIMPL
  // The host's standard player, "MaxiPlayer".
  HRESULT GetPlayer(NUVString& player) override;
  HRESULT GetPlayCustoComponentID(NUVString& id) override;  // E_NOTIMPL
  HRESULT SetObject(NUVBaseUnknown* object) override;       // null forgets the object
  HRESULT GetObject(NUVBaseUnknown** object) override;

  static constexpr const char* kDefaultPlayer = "MaxiPlayer";

 private:
  NUVBaseUnknown_var object_;
};
