/*
 * Checks the platform's base object: counted references, interface lookup through handles, failed
 * allocation and the descriptions of classes. Probe counts its living instances in a static that
 * the tests compare with absolute numbers, so each test has to destroy every Probe it makes or a
 * later one fails.
 */
#include <gtest/gtest.h>

#include "HostPlatform/testing/NUVMetaClassCalls.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "NUVBaseUnknown.h"
#include "NUVMetaClass.h"

namespace {

const IID IID_Probe = {0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

class Probe : public NUVBaseUnknown {
 public:
  static int alive;
  Probe() { ++alive; }
  // Copies must be counted too, since the destructor subtracts for them as well.
  Probe(const Probe& other) : NUVBaseUnknown(other) { ++alive; }
  Probe& operator=(const Probe&) = default;
  ~Probe() override { --alive; }
  virtual int Answer() { return 42; }

 protected:
  NUVBaseUnknown* FindInterface(const IID& iid) override {
    // Other identifiers go on to the base class. Other has no such override, which is why a
    // Probe_var on it stays null.
    return iid == IID_Probe ? this : NUVBaseUnknown::FindInterface(iid);
  }
};
int Probe::alive = 0;
using Probe_var = NUVHandle<Probe, IID_Probe>;

class Other : public NUVBaseUnknown {};

TEST(RuntimeTest, LastReleaseDestroysAndHandlesCountReferences) {
  auto* p = new Probe;
  ASSERT_NE(p, nullptr);
  {
    // The object starts at 1, the handle makes it 2 and its copy 3; the end of the block drops
    // both, leaving the reference released below.
    Probe_var h(static_cast<NUVBaseUnknown*>(p));
    EXPECT_EQ(p->GetReferenceCount(), 2u);
    Probe_var copy = h;  // NOLINT(performance-unnecessary-copy-initialization): the copy counts
    EXPECT_EQ(p->GetReferenceCount(), 3u);
    EXPECT_EQ(copy->Answer(), 42);
  }
  EXPECT_EQ(p->GetReferenceCount(), 1u);
  EXPECT_EQ(Probe::alive, 1);
  p->Release();
  EXPECT_EQ(Probe::alive, 0);
}

TEST(RuntimeTest, HandleIsNullWhenTheObjectOffersNoSuchInterface) {
  auto* o = new Other;
  Probe_var h(static_cast<NUVBaseUnknown*>(o));
  EXPECT_FALSE(h);
  EXPECT_EQ(o->GetReferenceCount(), 1u);
  NUVBaseUnknown_var base(o);
  EXPECT_EQ(base.Get(), o);
  base.Reset();
  o->Release();
}

TEST(RuntimeTest, CopiesStartWithTheirOwnCount) {
  Probe a;
  // Raises the count to 2, so that a copy taking over its source's count would show.
  a.AddRef();
  Probe b(a);
  EXPECT_EQ(b.GetReferenceCount(), 1u);
  b = a;
  EXPECT_EQ(b.GetReferenceCount(), 1u);
  a.Release();
}

TEST(RuntimeTest, AllocatorAnswersNullOnRequestAndSkipsTheConstructor) {
  nuvtest::ResetPlatform();
  // Only one allocation fails, so the second new succeeds.
  nuvtest::FailNextAllocations(1);
  Probe* p = new Probe;
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Probe::alive, 0);
  p = new Probe;
  ASSERT_NE(p, nullptr);
  p->Release();
}

TEST(RuntimeTest, MetaClassesAreMadeOncePerNameAndAnswerKindOf) {
  NUVMetaClass* base = NUVBaseUnknown::MetaObject();
  NUVMetaClass* iface =
      fct_RetrieveMetaObject("TestIface", TypeOfClass_Interface, base, "NUVNull", "Test", 8);
  const long calls = NUVMetaClassCalls::Retrieves();
  NUVMetaClass* klass =
      fct_RetrieveMetaObject("TestClass", TypeOfClass_Component, iface, "TestType", "Test", 16);
  // A known name returns the existing description and ignores the other arguments: type name and
  // size stay "TestType" and 16.
  EXPECT_EQ(fct_RetrieveMetaObject("TestClass", TypeOfClass_Component, iface, "x", "y", 1), klass);
  EXPECT_EQ(NUVMetaClassCalls::Retrieves(), calls + 2);
  EXPECT_STREQ(klass->GetClassName(), "TestClass");
  EXPECT_STREQ(klass->GetTypeName(), "TestType");
  EXPECT_EQ(klass->GetObjectSize(), 16u);
  EXPECT_TRUE(klass->IsAKindOf("TestClass"));
  EXPECT_TRUE(klass->IsAKindOf("TestIface"));
  EXPECT_TRUE(klass->IsAKindOf("NUVBaseUnknown"));
  EXPECT_FALSE(klass->IsAKindOf("Nope"));
  EXPECT_FALSE(iface->IsAKindOf(klass));
  EXPECT_FALSE(klass->GetClassId() == iface->GetClassId());
  EXPECT_EQ(NUVMetaClass::Find("TestClass"), klass);
  Probe p;
  EXPECT_STREQ(p.IsA(), "NUVBaseUnknown");
}

}  // namespace
