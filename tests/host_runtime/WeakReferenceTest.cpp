/*
 * Checks that weak references follow an object without keeping it alive. Tracked counts its live
 * objects and can look at a weak reference to itself from its own destructor. The tests go through
 * copies, strong handles made by Lock or conversion, the moment of destruction, and reassignment,
 * moving and resetting. Lock must give a counted handle while the object lives and null from the
 * start of its destruction.
 */
#include <gtest/gtest.h>

#include "NUVBaseUnknown.h"
#include "NUVBaseUnknown_WR.h"

namespace {

class Tracked : public NUVBaseUnknown {
 public:
  static int alive;
  Tracked() { ++alive; }
  ~Tracked() override {
    --alive;
    // Reached through a weak reference while being destroyed, the object is already gone.
    if (self) {
      // Only the bare address is kept, for comparison after the object is gone; it must not be
      // used to reach the object.
      lockedInDestructor = self->Lock().Get();
      wasNullInDestructor = self->IsNull();
    }
  }
  // Gives up the owner's reference: the last one unless a caller holds another.
  void Finish() { Release(); }

  // Not owned. If set, the weak reference must outlive the object, because the destructor reads
  // it.
  NUVBaseUnknown_WR* self = nullptr;
  static NUVBaseUnknown* lockedInDestructor;
  static bool wasNullInDestructor;
};
int Tracked::alive = 0;
NUVBaseUnknown* Tracked::lockedInDestructor = nullptr;
bool Tracked::wasNullInDestructor = false;

TEST(WeakReferenceTest, BecomesNullWithItsCopiesWhenTheObjectIsDestroyed) {
  auto* object = new Tracked;
  NUVBaseUnknown_WR weak(object);
  NUVBaseUnknown_WR copy = weak;
  NUVBaseUnknown_WR assigned;
  assigned = copy;
  EXPECT_EQ(object->GetReferenceCount(), 1u) << "weak references hold no reference";
  EXPECT_FALSE(weak.IsNull());
  EXPECT_EQ(assigned.Lock().Get(), object);

  object->Release();
  EXPECT_EQ(Tracked::alive, 0);
  // The original, the copy and the assigned one must all turn null, not just the one made from the
  // object directly.
  for (const NUVBaseUnknown_WR* w : {&weak, &copy, &assigned}) {
    EXPECT_TRUE(w->IsNull());
    EXPECT_EQ(w->Lock().Get(), nullptr);
    NUVBaseUnknown_var strong = *w;
    EXPECT_FALSE(strong);
  }
}

TEST(WeakReferenceTest, StrongHandleFromItKeepsTheObjectAlive) {
  auto* object = new Tracked;
  NUVBaseUnknown_WR weak(object);
  {
    NUVBaseUnknown_var strong = weak;
    EXPECT_EQ(object->GetReferenceCount(), 2u);
    // The count goes from 2 to 1 here, and the end of the block takes it to 0 and destroys the
    // object.
    object->Release();  // the owner lets go; the handle still holds it
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_FALSE(weak.IsNull());
  }
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_TRUE(weak.IsNull());
}

TEST(WeakReferenceTest, ObjectDestroyedInsideACallMadeThroughAWeakReference) {
  auto* object = new Tracked;
  NUVBaseUnknown_WR weak(object);
  // The caller holds only the weak reference; the call drops the last strong one.
  static_cast<Tracked*>(object)->Finish();
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_TRUE(weak.IsNull());
}

TEST(WeakReferenceTest, LockGivesNullWhileTheObjectIsBeingDestroyed) {
  auto* object = new Tracked;
  NUVBaseUnknown_WR self(object);
  object->self = &self;
  // Filled with a pointer that is not null, so the null found later proves that the destructor ran
  // and that Lock gave nothing.
  Tracked::lockedInDestructor = object;
  object->Release();
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(Tracked::lockedInDestructor, nullptr);
  EXPECT_TRUE(Tracked::wasNullInDestructor);
}

TEST(WeakReferenceTest, ReassignmentResetAndMoveFollowTheirObjects) {
  auto* a = new Tracked;
  auto* b = new Tracked;
  NUVBaseUnknown_WR weak(a);
  const NUVBaseUnknown_WR& same = weak;
  weak = same;  // self-assignment keeps the reference
  EXPECT_EQ(weak.Lock().Get(), a);
  weak = b;
  EXPECT_EQ(weak.Lock().Get(), b);
  NUVBaseUnknown_WR moved(std::move(weak));
  EXPECT_EQ(moved.Lock().Get(), b);
  // The weak reference pointed to a at first but now follows b, so the end of a must not affect
  // it.
  a->Release();
  EXPECT_FALSE(moved.IsNull()) << "destroying another object leaves the reference";
  // Reset while b is still alive, so the null comes from Reset and not from the end of the object.
  moved.Reset();
  EXPECT_TRUE(moved.IsNull());
  b->Release();
  NUVBaseUnknown_WR none(nullptr);
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
