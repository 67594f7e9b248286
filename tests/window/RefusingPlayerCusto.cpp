/*
 * Registers two test classes with the component framework, a play support and the player
 * customisation it offers. Each class has a MetaObject function that retrieves its class
 * description, a dictionary entry tying that description to an interface, and a creation function
 * the entry points to. The entries are constants at namespace scope, so they are built during
 * static initialisation and need no call. When a creation function runs, it hands the two objects
 * it was given, the class description, the interface ID and the class's CreateItself to
 * ToCreateBOA.
 */
#include "RefusingPlayerCusto.h"

#include "NUVFillDictionary.h"
#include "NUVToCreateBOA.h"

// Declared ahead because the dictionary entries below take the addresses of these functions before
// their definitions appear.
extern "C" IUnknown* CreateBOANUVIMavletPlaySupportRefusingPlaySupport(NUVBaseUnknown* first,
                                                                       NUVBaseUnknown* second);
extern "C" IUnknown* CreateBOANUVIMavletPlayerCustoRefusingPlayerCusto(NUVBaseUnknown* first,
                                                                       NUVBaseUnknown* second);

namespace refusing {

NUVMetaClass* RefusingPlaySupport::MetaObject() {
  return fct_RetrieveMetaObject("RefusingPlaySupport", TypeOfClass_Implementation,
                                NUVIMavletPlaySupport::MetaObject(), "NUVNull", "Tests",
                                sizeof(RefusingPlaySupport));
}

NUVMetaClass* RefusingPlayerCusto::MetaObject() {
  // kPlayerCustoType is also the ID that RefusingPlaySupport::GetPlayCustoComponentID returns, so
  // both uses must keep sharing the constant for the play support to name this component.
  return fct_RetrieveMetaObject("RefusingPlayerCusto", TypeOfClass_Component,
                                NUVIMavletPlayerCusto::MetaObject(), kPlayerCustoType, "Tests",
                                sizeof(RefusingPlayerCusto));
}

namespace {

const NUVFillDictionary playSupportEntry(RefusingPlaySupport::MetaObject(),
                                         NUVIMavletPlaySupport::MetaObject(),
                                         CreateBOANUVIMavletPlaySupportRefusingPlaySupport, nullptr,
                                         1);
const NUVFillDictionary playerCustoEntry(RefusingPlayerCusto::MetaObject(),
                                         NUVIMavletPlayerCusto::MetaObject(),
                                         CreateBOANUVIMavletPlayerCustoRefusingPlayerCusto, nullptr,
                                         1);

}  // namespace

}  // namespace refusing

extern "C" IUnknown* CreateBOANUVIMavletPlaySupportRefusingPlaySupport(NUVBaseUnknown* first,
                                                                       NUVBaseUnknown* second) {
  return ToCreateBOA(first, second, refusing::RefusingPlaySupport::MetaObject(),
                     IID_NUVIMavletPlaySupport, refusing::RefusingPlaySupport::CreateItself);
}

extern "C" IUnknown* CreateBOANUVIMavletPlayerCustoRefusingPlayerCusto(NUVBaseUnknown* first,
                                                                       NUVBaseUnknown* second) {
  return ToCreateBOA(first, second, refusing::RefusingPlayerCusto::MetaObject(),
                     IID_NUVIMavletPlayerCusto, refusing::RefusingPlayerCusto::CreateItself);
}
