#pragma once

#include "NUVAdapterIMavletPlaySupport.h"
#include "NUVRbaTurntableExport.h"

class NUVMetaClass;

// Tells the host's player that the turntable may always be played, and by which player
// customisation component.
class ExportedByNUVRbaTurntable NUVRbaTurntablePlaySupport : public NUVAdapterIMavletPlaySupport {
 public:
  NUVRbaTurntablePlaySupport();
  ~NUVRbaTurntablePlaySupport() override;

  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  HRESULT IsAllowed(unsigned char& allowed, NUVUnicodeString& text) override;
  HRESULT GetPlayCustoComponentID(NUVString& id) override;

  static NUVMetaClass* MetaObject();
  static const GUID& ClassId();
  static const char* ClassName();
  static NUVBaseUnknown* CreateItself();

  static NUVMetaClass* meta_object;
};
