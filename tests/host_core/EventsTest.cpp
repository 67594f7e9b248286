/*
 * Checks how a callback manager delivers named events and what happens when subscriptions, or the
 * manager itself, go away, also in the middle of a delivery. A Recorder subscribes to a Publisher
 * and appends one text per delivery to the shared `calls` vector, which the tests compare with an
 * expected sequence. Its `action` hook runs inside the delivery, so a test can unsubscribe,
 * dispatch again or delete the manager at that point. The fixture resets the platform and empties
 * `calls` before a test and releases its publisher afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/events/NUVCallbackManagerAccess.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "NUVCallbackManager.h"
#include "NUVCommand.h"

namespace {

// A publisher with its own manager; it can be destroyed by one of its subscribers.
class Publisher : public NUVCommand {
 public:
  // Gives null once DestroyManager has run, so the tests that chain CountCallbacks onto it need a
  // manager that is still alive.
  NUVCallbackManager* GetCallbackManager() override { return manager_; }
  void Dispatch(const char* event) { manager_->DispatchCallbacks(event, nullptr, nullptr); }
  void DestroyManager() {
    // Clearing the member afterwards lets the destructor's own delete act on null, which does
    // nothing.
    delete manager_;
    manager_ = nullptr;
  }
  ~Publisher() override { delete manager_; }

 private:
  NUVCallbackManager* manager_ = new NUVCallbackManager;
};

// One vector for all recorders, so that the order between different subscribers is visible too.
std::vector<std::string> calls;

// A subscriber that records its calls and can be told to act from inside a delivery.
class Recorder : public NUVCommand {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  // The recorder passes itself as client data, which OnEvent compares with `this`. The id is
  // returned but not stored: a test that wants to check it must assign it to lastId.
  NUVCallbackId Subscribe(Publisher* p, const char* event) {
    return AddCallback(p, event, NUVCommandMethodOf(&Recorder::OnEvent), this);
  }
  void OnEvent(const char* event, void*, NUVNotification*, void* data, NUVCallbackId id) {
    EXPECT_EQ(data, this);
    // The last field is 1 when the delivered id equals lastId. With the id stored the record is
    // "a:E:1"; with lastId left at 0 it is "a:E:0", as in the tests that ignore the id.
    calls.push_back(name_ + ":" + event + ":" + std::to_string(id == lastId ? 1 : 0));
    // Runs after the record is written, so the delivery is logged even when the action removes the
    // subscription or deletes the manager.
    if (action) action(id);
  }
  std::function<void(NUVCallbackId)> action;
  NUVCallbackId lastId = 0;
  using NUVCommand::RemoveCallback;

 private:
  std::string name_;
};

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nuvtest::ResetPlatform();
    calls.clear();
  }
  Publisher* pub = new Publisher;
  void TearDown() override { pub->Release(); }
};

TEST_F(EventsTest, DispatchesInSubscriptionOrderOnlyToTheNamedEvent) {
  Recorder a("a"), b("b"), c("c");
  a.lastId = a.Subscribe(pub, "E");
  // c subscribes between a and b, which shows that an entry for another event is passed over
  // without disturbing their order.
  c.lastId = c.Subscribe(pub, "F");
  b.lastId = b.Subscribe(pub, "E");
  // 0 is the id that a failed subscription returns, so a valid one must differ from it.
  EXPECT_NE(a.lastId, 0);
  EXPECT_NE(a.lastId, b.lastId);
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:1", "b:E:1"}));
}

TEST_F(EventsTest, SelfRemovalAndResubscriptionDuringDeliveryBothTakeEffect) {
  Recorder a("a"), b("b");
  a.lastId = a.Subscribe(pub, "E");
  b.lastId = b.Subscribe(pub, "E");
  // a leaves and comes back from inside its own delivery: the new subscription waits for the
  // next dispatch, and b is still called in this one.
  a.action = [&](NUVCallbackId id) {
    a.RemoveCallback(pub, id);
    a.lastId = a.Subscribe(pub, "E");
    // Without its hook, a just records in the second dispatch and does not leave and come back
    // again.
    a.action = nullptr;
  };
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:1", "b:E:1"}));
  // The two are b's entry and a's second one. That one was added behind b, which is why the next
  // dispatch calls b first.
  EXPECT_EQ(pub->GetCallbackManager()->CountCallbacks("E"), 2);
  calls.clear();
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"b:E:1", "a:E:1"}));
}

TEST_F(EventsTest, SubscriberRemovedDuringDispatchIsNotCalledAfterwards) {
  Recorder a("a"), b("b");
  a.Subscribe(pub, "E");
  const NUVCallbackId bId = b.Subscribe(pub, "E");
  // b subscribed after a, so its entry is still waiting when a's delivery removes it.
  a.action = [&](NUVCallbackId) { b.RemoveCallback(pub, bId); };
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:0"}));
}

TEST_F(EventsTest, RemovalNeedsTheSubscriberThatOwnsTheId) {
  Recorder a("a"), b("b");
  const NUVCallbackId aId = a.Subscribe(pub, "E");
  b.RemoveCallback(pub, aId);  // not b's subscription
  // Neither the id 0 nor a null publisher may disturb a's entry; the count of 1 below covers all
  // three calls.
  b.RemoveCallback(pub, 0);
  b.RemoveCallback(nullptr, aId);
  EXPECT_EQ(pub->GetCallbackManager()->CountCallbacks(), 1);
}

TEST_F(EventsTest, ManagerDestroyedInsideItsOwnDispatchStopsIt) {
  Recorder a("a"), b("b");
  a.Subscribe(pub, "E");
  b.Subscribe(pub, "E");
  // The manager is deleted while its own DispatchCallbacks is still running, so that call must end
  // without going on to b. The publisher itself lives on until TearDown.
  a.action = [&](NUVCallbackId) { pub->DestroyManager(); };
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:0"}));
}

TEST_F(EventsTest, NestedDispatchSeesRemovalsOfTheOuterOne) {
  Recorder a("a"), b("b");
  a.Subscribe(pub, "E");
  const NUVCallbackId bId = b.Subscribe(pub, "E");
  int depth = 0;
  a.action = [&](NUVCallbackId) {
    // Only the first delivery to a dispatches again; without this guard the nested dispatches
    // would never end. The outer and the nested dispatch each record a, and b appears in neither
    // because it was removed before the nested one began.
    if (depth++ == 0) {
      b.RemoveCallback(pub, bId);
      pub->Dispatch("E");
    }
  };
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:0", "a:E:0"}));
}

TEST_F(EventsTest, DestroyedSubscriberLeavesEveryManager) {
  // Created on the heap so that Release can end it while the publisher is still alive.
  auto* a = new Recorder("a");
  a->Subscribe(pub, "E");
  a->Subscribe(pub, "F");
  a->Release();
  EXPECT_EQ(pub->GetCallbackManager()->CountCallbacks(), 0);
  pub->Dispatch("E");
  EXPECT_TRUE(calls.empty());
}

// A subscriber being destroyed leaves the managers it has subscriptions on, and no other: with
// many managers alive, ending many subscribers takes time linear in their number.
TEST_F(EventsTest, DestroyedSubscriberVisitsOnlyItsOwnManagers) {
  const struct {
    const char* name;
    int subscribed;   // publishers it subscribes to, among many alive
    bool twiceEach;   // two subscriptions on each
    bool removed;     // it removes them itself first
    bool gone;        // the publishers go first
    uint64_t visits;  // managers left when it is destroyed
  } cases[] = {
      {"NoSubscription", 0, false, false, false, 0},
      {"OneManager", 1, false, false, false, 1},
      {"ThreeManagers", 3, false, false, false, 3},
      {"TwoSubscriptionsOnOneManager", 1, true, false, false, 1},
      {"RemovedItsOwn", 2, true, true, false, 0},
      {"PublishersGoneFirst", 2, false, false, true, 0},
  };
  std::vector<Publisher*> many;
  many.reserve(1000);
  // No case subscribes to these. If ending a subscriber walked through all live managers, the
  // counter would rise by at least 1000 and not by the 0 to 3 in the table.
  for (int i = 0; i < 1000; ++i) many.push_back(new Publisher);
  for (const auto& c : cases) {
    std::vector<Publisher*> own;
    own.reserve(static_cast<std::size_t>(c.subscribed));
    for (int i = 0; i < c.subscribed; ++i) own.push_back(new Publisher);
    auto* r = new Recorder("r");
    // Keeps each id with its publisher, since RemoveCallback needs both.
    std::vector<std::pair<Publisher*, NUVCallbackId>> ids;
    for (Publisher* p : own) {
      ids.emplace_back(p, r->Subscribe(p, "E"));
      if (c.twiceEach) ids.emplace_back(p, r->Subscribe(p, "F"));
    }
    if (c.removed)
      for (const auto& [p, id] : ids) r->RemoveCallback(p, id);
    // Each slot is set to null before its publisher is released, so the checking loop below can
    // skip it.
    if (c.gone)
      for (Publisher*& p : own) std::exchange(p, nullptr)->Release();
    // The counter keeps running from case to case, so only the difference across the Release
    // counts. Two subscriptions on one manager, to E and F, still add 1, because managers are
    // counted and not subscriptions.
    const uint64_t before = NUVCallbackManagerAccess::ManagersLeft();
    r->Release();
    EXPECT_EQ(NUVCallbackManagerAccess::ManagersLeft() - before, c.visits) << c.name;
    for (Publisher* p : own) {
      if (!p) continue;
      EXPECT_EQ(p->GetCallbackManager()->CountCallbacks(), 0) << c.name;
      p->Release();
    }
  }
  for (Publisher* p : many) p->Release();
}

TEST_F(EventsTest, PublisherWithoutManagerGivesNoSubscription) {
  Recorder a("a");
  // A bare NUVCommand supplies no manager to subscribe to, so AddCallback answers 0, as it does
  // for a null publisher.
  NUVCommand plain;
  EXPECT_EQ(a.AddCallback(&plain, "E", NUVCommandMethodOf(&Recorder::OnEvent), nullptr), 0);
  EXPECT_EQ(a.AddCallback(nullptr, "E", NUVCommandMethodOf(&Recorder::OnEvent), nullptr), 0);
}

}  // namespace
