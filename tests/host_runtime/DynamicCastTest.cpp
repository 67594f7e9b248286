/*
 * Checks that casts follow the ancestry described by meta classes and not the C++ class hierarchy
 * alone. Small test classes describe themselves with chosen parents, one of them wrongly, and are
 * cast upwards, downwards and to an interface. The form that takes a meta class relies on the
 * description; the form that takes a type also requires the object really to be of that type.
 */
#include <gtest/gtest.h>

#include "NUVAdapterIMavletPlaySupport.h"
#include "NUVMetaClass.h"
#include "NUVSysDynamicCast.h"

namespace {

class CastBase : public NUVBaseUnknown {
 public:
  // The third argument is the parent that the cast climbs to. It is stated by hand, so it can
  // differ from the C++ base class, which two of the classes below make use of.
  static NUVMetaClass* MetaObject() {
    return fct_RetrieveMetaObject("CastBase", TypeOfClass_Implementation,
                                  NUVBaseUnknown::MetaObject(), "NUVNull", "Tests",
                                  sizeof(CastBase));
  }
  // Being virtual, this reports the object's actual class even through a NUVBaseUnknown pointer,
  // and that is where a cast starts. A class that left it out would be taken for its base.
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
};

class CastDerived : public CastBase {
 public:
  static NUVMetaClass* MetaObject() {
    return fct_RetrieveMetaObject("CastDerived", TypeOfClass_Implementation, CastBase::MetaObject(),
                                  "NUVNull", "Tests", sizeof(CastDerived));
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
};

// A play support described with its interface as parent, as components are.
class CastPlaySupport : public NUVAdapterIMavletPlaySupport {
 public:
  // The C++ base is the adapter, but the stated parent is the interface itself.
  static NUVMetaClass* MetaObject() {
    return fct_RetrieveMetaObject("CastPlaySupport", TypeOfClass_Implementation,
                                  NUVIMavletPlaySupport::MetaObject(), "NUVNull", "Tests",
                                  sizeof(CastPlaySupport));
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
};

// Claims CastBase as its parent although the class does not derive from it.
class CastImpostor : public NUVBaseUnknown {
 public:
  NUVMetaClass* GetMetaObject() const override {
    return fct_RetrieveMetaObject("CastImpostor", TypeOfClass_Implementation,
                                  CastBase::MetaObject(), "NUVNull", "Tests", sizeof(CastImpostor));
  }
};

template <class T>
struct Owned {
  T* object = new T;
  ~Owned() { object->Release(); }
};

TEST(DynamicCastTest, FollowsTheMetaClassAncestry) {
  Owned<CastBase> base;
  Owned<CastDerived> derived;
  EXPECT_EQ(NUVSysDynamicCast(derived.object, CastBase::MetaObject()), derived.object);
  EXPECT_EQ(NUVSysDynamicCast(derived.object, CastDerived::MetaObject()), derived.object);
  EXPECT_EQ(NUVSysDynamicCast(derived.object, NUVBaseUnknown::MetaObject()), derived.object);
  // Climbing from CastBase never meets CastDerived, so the downward cast gives null.
  EXPECT_EQ(NUVSysDynamicCast(base.object, CastDerived::MetaObject()), nullptr);
  EXPECT_EQ(NUVSysDynamicCast<CastBase>(derived.object), derived.object);
  EXPECT_EQ(NUVSysDynamicCast<CastDerived>(base.object), nullptr);
  // After five casts the count is still 1: a cast result is a borrowed pointer and must not be
  // released.
  EXPECT_EQ(derived.object->GetReferenceCount(), 1u) << "a cast adds no reference";
}

TEST(DynamicCastTest, ReachesTheImplementedInterfaceAndItsAdapter) {
  Owned<CastPlaySupport> support;
  Owned<CastBase> other;
  EXPECT_EQ(NUVSysDynamicCast(support.object, NUVIMavletPlaySupport::MetaObject()), support.object);
  NUVIMavletPlaySupport* asInterface = NUVSysDynamicCast<NUVIMavletPlaySupport>(support.object);
  // Compares with the compiler's own conversion, so the pointer must be the object's interface
  // part.
  EXPECT_EQ(asInterface, static_cast<NUVIMavletPlaySupport*>(support.object));
  EXPECT_EQ(NUVSysDynamicCast(other.object, NUVIMavletPlaySupport::MetaObject()), nullptr);

  Owned<NUVAdapterIMavletPlaySupport> adapter;
  EXPECT_NE(NUVSysDynamicCast<NUVIMavletPlaySupport>(adapter.object), nullptr);
  // The adapter is the base of CastPlaySupport, not one itself, so this cast is refused although
  // the two share the interface.
  EXPECT_EQ(NUVSysDynamicCast<CastPlaySupport>(adapter.object), nullptr);
}

TEST(DynamicCastTest, NullInputsAndAWrongAncestryGiveNull) {
  Owned<CastBase> base;
  // A null object and a null target both end in null and need no check by the caller.
  EXPECT_EQ(NUVSysDynamicCast(nullptr, CastBase::MetaObject()), nullptr);
  EXPECT_EQ(NUVSysDynamicCast(base.object, nullptr), nullptr);
  EXPECT_EQ(NUVSysDynamicCast<CastBase>(nullptr), nullptr);

  Owned<CastImpostor> impostor;
  // The meta classes agree, but the object is no CastBase: the typed cast refuses it.
  EXPECT_EQ(NUVSysDynamicCast(impostor.object, CastBase::MetaObject()), impostor.object);
  EXPECT_EQ(NUVSysDynamicCast<CastBase>(impostor.object), nullptr);
}

}  // namespace
