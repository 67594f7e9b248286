/*
 * Exercises ToCreateBOA, which turns a meta class, an interface identifier and an optional
 * creation function into an interface pointer. The tests follow its sources in turn: the creation
 * function, then the maker registered for the class, then the object passed as first argument. An
 * answer carries one reference that the caller must release, and a refused object must be
 * destroyed. The fixture checks this after each test through the counters of live objects.
 */
#include <gtest/gtest.h>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "NUVIMavletPlaySupport.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVToCreateBOA.h"
#include "TestComponents.h"

using namespace testcomponents;

namespace {

// Serves both as a maker for its own class and, in another test, as a creation function that makes
// the wrong class.
NUVBaseUnknown* MakeUnregistered() {
  return new Unregistered;
}
NUVBaseUnknown* MakePlayerCusto() {
  return new TestPlayerCusto;
}

class ToCreateBOATest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Cancels a failure that a test armed but did not use up, so it cannot hit an allocation in
    // the next test.
    nuvtest::FailNextAllocations(0);
    EXPECT_EQ(TestPlaySupport::alive, 0);
    EXPECT_EQ(TestPlayerCusto::alive, 0);
    EXPECT_EQ(Unregistered::alive, 0);
  }
};

TEST_F(ToCreateBOATest, AnswersTheCreatedObjectsInterfaceWithOneReference) {
  IUnknown* answer = ToCreateBOA(nullptr, nullptr, TestPlayerCusto::MetaObject(),
                                 IID_NUVIMavletPlayerCusto, TestPlayerCusto::CreateItself);
  ASSERT_NE(answer, nullptr);
  // Goes back through the interface that was asked for, since IUnknown itself does not offer the
  // count or the class name.
  auto* object = static_cast<NUVBaseUnknown*>(static_cast<NUVIMavletPlayerCusto*>(answer));
  EXPECT_EQ(object->GetReferenceCount(), 1u) << "the creation reference is given back";
  EXPECT_STREQ(object->IsA(), "TestPlayerCusto");
  EXPECT_EQ(answer->Release(), 0u);
}

TEST_F(ToCreateBOATest, ObjectWithoutTheInterfaceOrOfAnotherClassIsReleased) {
  // Two different refusals: here the object is of the right class but lacks the interface, while
  // below an Unregistered object is made for a request that names TestPlaySupport.
  EXPECT_EQ(ToCreateBOA(nullptr, nullptr, TestPlayerCusto::MetaObject(), IID_NUVIMavletPlaySupport,
                        TestPlayerCusto::CreateItself),
            nullptr);
  EXPECT_EQ(ToCreateBOA(nullptr, nullptr, TestPlaySupport::MetaObject(), IID_NUVIMavletPlaySupport,
                        MakeUnregistered),
            nullptr);
  // TearDown: nothing is left alive.
}

TEST_F(ToCreateBOATest, ClassWhoseCreationGivesNothingIsMadeByItsRegisteredMaker) {
  IUnknown* answer = ToCreateBOA(nullptr, nullptr, TestPlaySupport::MetaObject(),
                                 IID_NUVIMavletPlaySupport, TestPlaySupport::CreateItself);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(TestPlaySupport::alive, 1);
  auto* support = static_cast<NUVIMavletPlaySupport*>(static_cast<NUVBaseUnknown*>(answer));
  // As with an object from a creation function, the caller gets exactly one reference, and the
  // Release at the end destroys the object.
  EXPECT_EQ(support->GetReferenceCount(), 1u);
  NUVString id;
  EXPECT_EQ(support->GetPlayCustoComponentID(id), S_OK);
  EXPECT_EQ(id, kPlayerCustoType);
  answer->Release();
}

TEST_F(ToCreateBOATest, WithoutCreationOrMakerTheExtendedObjectAnswersItself) {
  auto* first = new TestPlayerCusto;
  // With no creation function and no maker for Unregistered, first is asked for the interface. The
  // answer is the same object with one more reference, 2 in all.
  IUnknown* answer =
      ToCreateBOA(first, nullptr, Unregistered::MetaObject(), IID_NUVIMavletPlayerCusto, nullptr);
  EXPECT_EQ(answer, static_cast<IUnknown*>(first));
  EXPECT_EQ(first->GetReferenceCount(), 2u);
  if (answer) answer->Release();

  // Now first is asked for an interface it does not have, and below there is no first at all. Both
  // give null, and the count of 1 afterwards shows that the failed request kept no reference.
  EXPECT_EQ(
      ToCreateBOA(first, nullptr, Unregistered::MetaObject(), IID_NUVIMavletPlaySupport, nullptr),
      nullptr);
  EXPECT_EQ(
      ToCreateBOA(nullptr, nullptr, Unregistered::MetaObject(), IID_NUVIMavletPlaySupport, nullptr),
      nullptr);
  EXPECT_EQ(first->GetReferenceCount(), 1u);
  first->Release();
}

TEST_F(ToCreateBOATest, MakerCanBeReplacedAndWithdrawn) {
  // The registration is kept beyond the call, so the test has to withdraw it at the end: the test
  // above relies on this class having no maker.
  NUVRegisterInstanceMaker(Unregistered::MetaObject(), MakeUnregistered);
  IUnknown* answer =
      ToCreateBOA(nullptr, nullptr, Unregistered::MetaObject(), IID_NUVIMavletPlaySupport, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(Unregistered::alive, 1);
  answer->Release();

  // A maker that makes the wrong class is caught like a wrong creation function.
  NUVRegisterInstanceMaker(Unregistered::MetaObject(), MakePlayerCusto);
  // Asks for the interface that the wrongly made object does offer, so the null can only come from
  // the mismatch of its class.
  EXPECT_EQ(
      ToCreateBOA(nullptr, nullptr, Unregistered::MetaObject(), IID_NUVIMavletPlayerCusto, nullptr),
      nullptr);

  // Registering null withdraws the maker, after which the same request that worked at the start of
  // the test gives null.
  NUVRegisterInstanceMaker(Unregistered::MetaObject(), nullptr);
  EXPECT_EQ(
      ToCreateBOA(nullptr, nullptr, Unregistered::MetaObject(), IID_NUVIMavletPlaySupport, nullptr),
      nullptr);
}

TEST_F(ToCreateBOATest, AllocationFailureGivesNull) {
  nuvtest::FailNextAllocations(1);
  EXPECT_EQ(CreateBOANUVIMavletPlayerCustoTestPlayerCusto(nullptr, nullptr), nullptr);
  // Armed again because the first failure is used up. CreateItself allocates nothing for this
  // class, so the failure is left for the maker.
  nuvtest::FailNextAllocations(1);
  EXPECT_EQ(CreateBOANUVIMavletPlaySupportTestPlaySupport(nullptr, nullptr), nullptr);
}

}  // namespace
