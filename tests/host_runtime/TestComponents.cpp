/*
 * Gives the test components their meta classes and registers them through static objects, so that
 * the entries exist before the tests run. Each entry ties a class and an interface to one of the
 * creation functions at the end, which pass the request on to ToCreateBOA. The two components take
 * different paths there: one has a creation function that makes the object, the other needs the
 * registered instance maker.
 */
#include "TestComponents.h"

#include "NUVFillDictionary.h"
#include "NUVToCreateBOA.h"

namespace testcomponents {

// Each constructor adds one and each destructor takes one away, so zero between tests means that
// no object was left behind.
int TestPlaySupport::alive = 0;
int TestPlayerCusto::alive = 0;
int Unregistered::alive = 0;

// Reached through a function, so the static entries below can ask for the meta class while the
// program is still loading.
NUVMetaClass* TestPlaySupport::MetaObject() {
  return fct_RetrieveMetaObject("TestPlaySupport", TypeOfClass_Implementation,
                                NUVIMavletPlaySupport::MetaObject(), "NUVNull", "Tests",
                                sizeof(TestPlaySupport));
}

NUVMetaClass* TestPlayerCusto::MetaObject() {
  // The type name is the same constant that TestPlaySupport hands out as its component ID, which
  // links the support to this class.
  return fct_RetrieveMetaObject("TestPlayerCusto", TypeOfClass_Component,
                                NUVIMavletPlayerCusto::MetaObject(), kPlayerCustoType, "Tests",
                                sizeof(TestPlayerCusto));
}

NUVMetaClass* Unregistered::MetaObject() {
  return fct_RetrieveMetaObject("Unregistered", TypeOfClass_Implementation,
                                NUVIMavletPlaySupport::MetaObject(), "NUVNull", "Tests",
                                sizeof(Unregistered));
}

namespace {

int builderCalls = 0;

// Counts its runs and makes nothing, so a caller can tell whether the factory ran even though the
// result is null.
NUVSYPMetaClassBuilder* CreateTestBuilder() {
  ++builderCalls;
  return nullptr;
}

// In registration order, as a module makes them while it is loaded.
NUVInstanceMakerRegistration<TestPlaySupport> playSupportMaker;
// This class needs the maker registered above as well as its entry, because its CreateItself
// returns null. The player customisation below has no maker, since its CreateItself makes the
// object.
NUVFillDictionary playSupportEntry(TestPlaySupport::MetaObject(),
                                   NUVIMavletPlaySupport::MetaObject(),
                                   CreateBOANUVIMavletPlaySupportTestPlaySupport, nullptr, 1);
NUVFillDictionary playerCustoEntry(TestPlayerCusto::MetaObject(),
                                   NUVIMavletPlayerCusto::MetaObject(),
                                   CreateBOANUVIMavletPlayerCustoTestPlayerCusto, nullptr, 1);
NUVFillDictionary builderEntry("TestWidgetSYPMetaClassBuilder", CreateTestBuilder);
// Listed, but not offered to lookups.
NUVFillDictionary inactiveEntry(Unregistered::MetaObject(), NUVIMavletPlaySupport::MetaObject(),
                                CreateBOANUVIMavletPlaySupportTestPlaySupport, nullptr, 0);

}  // namespace

int BuilderFactoryCalls() {
  return builderCalls;
}

}  // namespace testcomponents

using testcomponents::TestPlayerCusto;
using testcomponents::TestPlaySupport;

extern "C" IUnknown* CreateBOANUVIMavletPlaySupportTestPlaySupport(NUVBaseUnknown* first,
                                                                   NUVBaseUnknown* second) {
  // CreateItself gives null here, so the object has to come from the instance maker registered for
  // this meta class.
  return ToCreateBOA(first, second, TestPlaySupport::MetaObject(), IID_NUVIMavletPlaySupport,
                     TestPlaySupport::CreateItself);
}

extern "C" IUnknown* CreateBOANUVIMavletPlayerCustoTestPlayerCusto(NUVBaseUnknown* first,
                                                                   NUVBaseUnknown* second) {
  return ToCreateBOA(first, second, TestPlayerCusto::MetaObject(), IID_NUVIMavletPlayerCusto,
                     TestPlayerCusto::CreateItself);
}
