#pragma once

#include "NUVBaseUnknown.h"

class NUVMetaClass;
class NUVString;
class NUVUnicodeString;

extern NUV_HOST_API const IID IID_NUVIMavletPlaySupport;

// What the host's player asks an experience before offering it: whether it may be played, with
// which player, and which player customisation component (by type name) drives it. The order
// of the declarations is the order of dispatch and must not change.
//
// A host's player finds the play support in the dictionary by this interface and asks it
// before offering the experience.
class NUV_HOST_API NUVIMavletPlaySupport : public NUVBaseUnknown {
 public:
  static NUVMetaClass* MetaObject();

  // `allowed` 1 when the experience may be played; `reason` may say why not.
  virtual HRESULT IsAllowed(unsigned char& allowed, NUVUnicodeString& reason) = 0;
  virtual HRESULT GetPlayer(NUVString& player) = 0;
  virtual HRESULT GetPlayCustoComponentID(NUVString& id) = 0;
  // The object the experience is offered for; the play support keeps a reference on it.
  virtual HRESULT SetObject(NUVBaseUnknown* object) = 0;
  // That object with a reference added for the caller, or null and E_FAIL when there is none.
  virtual HRESULT GetObject(NUVBaseUnknown** object) = 0;

 protected:
  NUVBaseUnknown* FindInterface(const IID& iid) override;
};

typedef NUVHandle<NUVIMavletPlaySupport, IID_NUVIMavletPlaySupport> NUVIMavletPlaySupport_var;
