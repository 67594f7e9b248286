// Registration of the module's components with the platform's dictionary, and its exported
// entry points. The entries are made while the module is loaded, in this order: the play
// support, then the player customisation (the widget's description follows from its own
// source). Nothing is withdrawn at unload.

#include "NUVFillDictionary.h"
#include "NUVIMavletPlaySupport.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVRbaTurntableExport.h"
#include "NUVRbaTurntablePlaySupport.h"
#include "NUVRbaTurntablePlayerCusto.h"
#include "NUVToCreateBOA.h"

extern "C" ExportedByNUVRbaTurntable IUnknown*
CreateBOANUVIMavletPlaySupportNUVRbaTurntablePlaySupport(NUVBaseUnknown* first,
                                                         NUVBaseUnknown* second) {
  NUVMetaClass* meta = NUVRbaTurntablePlaySupport::MetaObject();
  return ToCreateBOA(first, second, meta, IID_NUVIMavletPlaySupport,
                     NUVRbaTurntablePlaySupport::CreateItself);
}

extern "C" ExportedByNUVRbaTurntable IUnknown*
CreateBOANUVIMavletPlayerCustoNUVRbaTurntablePlayerCusto(NUVBaseUnknown* first,
                                                         NUVBaseUnknown* second) {
  NUVMetaClass* meta = NUVRbaTurntablePlayerCusto::MetaObject();
  return ToCreateBOA(first, second, meta, IID_NUVIMavletPlayerCusto,
                     NUVRbaTurntablePlayerCusto::CreateItself);
}

// Marks the library as this module for the platform's loader.
extern "C" ExportedByNUVRbaTurntable int KOBRELL_ZEMX_INTERNAL_NUVRbaTurntable() {
  return 1;
}

namespace {

NUVFillDictionary playSupportEntry(NUVRbaTurntablePlaySupport::MetaObject(),
                                   NUVIMavletPlaySupport::MetaObject(),
                                   CreateBOANUVIMavletPlaySupportNUVRbaTurntablePlaySupport,
                                   nullptr, 1);

NUVFillDictionary playerCustoEntry(NUVRbaTurntablePlayerCusto::MetaObject(),
                                   NUVIMavletPlayerCusto::MetaObject(),
                                   CreateBOANUVIMavletPlayerCustoNUVRbaTurntablePlayerCusto,
                                   nullptr, 1);

// The play support's creation function gives no object: the runtime makes it through the
// instance maker registered here, right after its dictionary entry.
NUVInstanceMakerRegistration<NUVRbaTurntablePlaySupport> playSupportMaker;

}  // namespace
