#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "NUVCallbackManager.h"
#include "NUVCommand.h"

namespace {

// A publisher with its own manager; it can be destroyed by one of its subscribers.
class Publisher : public NUVCommand {
 public:
  NUVCallbackManager* GetCallbackManager() override { return manager_; }
  void Dispatch(const char* event) { manager_->DispatchCallbacks(event, nullptr, nullptr); }
  void DestroyManager() {
    delete manager_;
    manager_ = nullptr;
  }
  ~Publisher() override { delete manager_; }

 private:
  NUVCallbackManager* manager_ = new NUVCallbackManager;
};

std::vector<std::string> calls;

// A subscriber that records its calls and can be told to act from inside a delivery.
class Recorder : public NUVCommand {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  NUVCallbackId Subscribe(Publisher* p, const char* event) {
    return AddCallback(p, event, NUVCommandMethodOf(&Recorder::OnEvent), this);
  }
  void OnEvent(const char* event, void*, NUVNotification*, void* data, NUVCallbackId id) {
    EXPECT_EQ(data, this);
    calls.push_back(name_ + ":" + event + ":" + std::to_string(id == lastId ? 1 : 0));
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
  c.lastId = c.Subscribe(pub, "F");
  b.lastId = b.Subscribe(pub, "E");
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
    a.action = nullptr;
  };
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:1", "b:E:1"}));
  EXPECT_EQ(pub->GetCallbackManager()->CountCallbacks("E"), 2);
  calls.clear();
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"b:E:1", "a:E:1"}));
}

TEST_F(EventsTest, SubscriberRemovedDuringDispatchIsNotCalledAfterwards) {
  Recorder a("a"), b("b");
  a.Subscribe(pub, "E");
  const NUVCallbackId bId = b.Subscribe(pub, "E");
  a.action = [&](NUVCallbackId) { b.RemoveCallback(pub, bId); };
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:0"}));
}

TEST_F(EventsTest, RemovalNeedsTheSubscriberThatOwnsTheId) {
  Recorder a("a"), b("b");
  const NUVCallbackId aId = a.Subscribe(pub, "E");
  b.RemoveCallback(pub, aId);  // not b's subscription
  b.RemoveCallback(pub, 0);
  b.RemoveCallback(nullptr, aId);
  EXPECT_EQ(pub->GetCallbackManager()->CountCallbacks(), 1);
}

TEST_F(EventsTest, ManagerDestroyedInsideItsOwnDispatchStopsIt) {
  Recorder a("a"), b("b");
  a.Subscribe(pub, "E");
  b.Subscribe(pub, "E");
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
    if (depth++ == 0) {
      b.RemoveCallback(pub, bId);
      pub->Dispatch("E");
    }
  };
  pub->Dispatch("E");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:E:0", "a:E:0"}));
}

TEST_F(EventsTest, DestroyedSubscriberLeavesEveryManager) {
  auto* a = new Recorder("a");
  a->Subscribe(pub, "E");
  a->Subscribe(pub, "F");
  a->Release();
  EXPECT_EQ(pub->GetCallbackManager()->CountCallbacks(), 0);
  pub->Dispatch("E");
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventsTest, PublisherWithoutManagerGivesNoSubscription) {
  Recorder a("a");
  NUVCommand plain;
  EXPECT_EQ(a.AddCallback(&plain, "E", NUVCommandMethodOf(&Recorder::OnEvent), nullptr), 0);
  EXPECT_EQ(a.AddCallback(nullptr, "E", NUVCommandMethodOf(&Recorder::OnEvent), nullptr), 0);
}

}  // namespace
