#include "NUVCallbackManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HostPlatform/events/NUVCallbackManagerAccess.h"

namespace {

struct Subscription {
  NUVCallbackId id;
  std::string eventName;
  NUVCommand* subscriber;
  NUVCommandMethod method;
  void* data;
  bool alive;
};

// A dispatch in progress on a manager. Frames chain for nested dispatches so that a manager
// destroyed by one of its own subscribers can tell every running dispatch to stop.
struct DispatchFrame {
  bool managerDestroyed = false;
  DispatchFrame* outer = nullptr;
};

NUVCallbackId nextId = 1;

// The managers each subscriber has live subscriptions on, with how many on each: a subscriber
// being destroyed leaves only those, in time of its own subscriptions, not of every manager
// alive (a session of many windows ends in linear time).
using ManagerCounts = std::vector<std::pair<NUVCallbackManager*, int>>;

std::unordered_map<const NUVCommand*, ManagerCounts>& Subscribed() {
  static auto* subscribed = new std::unordered_map<const NUVCommand*, ManagerCounts>;
  return *subscribed;
}

uint64_t managersLeft = 0;

void CountOne(const NUVCommand* subscriber, NUVCallbackManager* manager) {
  ManagerCounts& counts = Subscribed()[subscriber];
  for (auto& [m, n] : counts) {
    if (m == manager) {
      ++n;
      return;
    }
  }
  counts.emplace_back(manager, 1);
}

void UncountOne(const NUVCommand* subscriber, NUVCallbackManager* manager) {
  auto& subscribed = Subscribed();
  const auto entry = subscribed.find(subscriber);
  if (entry == subscribed.end()) return;
  ManagerCounts& counts = entry->second;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i].first != manager) continue;
    if (--counts[i].second == 0) {
      counts[i] = counts.back();
      counts.pop_back();
    }
    break;
  }
  if (counts.empty()) subscribed.erase(entry);
}

}  // namespace

class NUV_HOST_LOCAL NUVCallbackManager::Impl {
 public:
  explicit Impl(NUVCallbackManager* owner) : owner(owner) {}

  NUVCallbackManager* owner;
  std::vector<Subscription> subscriptions;
  DispatchFrame* frames = nullptr;
  // Shared, so a dispatch keeps the observer it calls alive without copying (or allocating).
  std::shared_ptr<const std::function<void(const char*)>> dispatchObserver;

  NUVCallbackId Add(const char* eventName, NUVCommand* subscriber, NUVCommandMethod method,
                    void* data) {
    NUVCallbackId id = nextId++;
    if (nextId <= 0) nextId = 1;  // ids stay positive; 0 means none
    subscriptions.push_back(Subscription{id, eventName, subscriber, method, data, true});
    CountOne(subscriber, owner);
    return id;
  }

  bool Remove(NUVCallbackId id, const NUVCommand* subscriber) {
    for (auto& s : subscriptions) {
      if (s.id == id && s.alive && s.subscriber == subscriber) {
        s.alive = false;
        UncountOne(subscriber, owner);
        Compact();
        return true;
      }
    }
    return false;
  }

  // The subscriber has left the index already.
  void DropSubscriber(const NUVCommand* subscriber) {
    for (auto& s : subscriptions)
      if (s.subscriber == subscriber) s.alive = false;
    Compact();
  }

  // Dead entries are erased only when no dispatch walks the list.
  void Compact() {
    if (frames) return;
    subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                       [](const Subscription& s) { return !s.alive; }),
                        subscriptions.end());
  }
};

NUVCallbackManager::NUVCallbackManager() : impl_(new Impl(this)) {}

NUVCallbackManager::~NUVCallbackManager() {
  for (DispatchFrame* f = impl_->frames; f; f = f->outer) f->managerDestroyed = true;
  for (const Subscription& s : impl_->subscriptions)
    if (s.alive) UncountOne(s.subscriber, this);
  delete impl_;
}

void NUVCallbackManager::DispatchCallbacks(const char* eventName, NUVNotification* notification,
                                           void* publisherData) {
  if (!eventName) return;
  DispatchFrame frame;
  frame.outer = impl_->frames;
  impl_->frames = &frame;
  Impl* impl = impl_;
  if (impl->dispatchObserver) {
    // Held for the call: the observer may replace itself, or end the manager, while it runs.
    const auto observer = impl->dispatchObserver;
    (*observer)(eventName);
    if (frame.managerDestroyed) return;
  }
  // Subscriptions added during this dispatch lie beyond `count` and wait for the next one.
  const std::size_t count = impl->subscriptions.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Subscription& s = impl->subscriptions[i];
    if (!s.alive || s.eventName != eventName) continue;
    NUVCommand* subscriber = s.subscriber;
    const NUVCommandMethod method = s.method;
    void* data = s.data;
    const NUVCallbackId id = s.id;
    (subscriber->*method)(eventName, publisherData, notification, data, id);
    if (frame.managerDestroyed) return;  // the manager, and `impl`, are gone
  }
  impl->frames = frame.outer;
  impl->Compact();
}

int NUVCallbackManager::CountCallbacks(const char* eventName) const {
  int n = 0;
  for (const auto& s : impl_->subscriptions)
    if (s.alive && (!eventName || s.eventName == eventName)) ++n;
  return n;
}

void NUVCallbackManagerAccess::SetDispatchObserver(NUVCallbackManager* manager,
                                                   std::function<void(const char*)> observer) {
  if (!manager) return;
  manager->impl_->dispatchObserver =
      observer ? std::make_shared<const std::function<void(const char*)>>(std::move(observer))
               : nullptr;
}

uint64_t NUVCallbackManagerAccess::ManagersLeft() {
  return managersLeft;
}

void NUVCommand::DropSubscriptions() {
  auto& subscribed = Subscribed();
  const auto entry = subscribed.find(this);
  if (entry == subscribed.end()) return;
  const ManagerCounts counts = std::move(entry->second);
  subscribed.erase(entry);
  for (const auto& [manager, n] : counts) {
    manager->impl_->DropSubscriber(this);
    ++managersLeft;
  }
}

NUVCallbackId NUVCommand::AddCallback(NUVCommand* publisher, const char* eventName,
                                      NUVCommandMethod method, void* subscriberData) {
  if (!publisher || !eventName || !method) return 0;
  NUVCallbackManager* manager = publisher->GetCallbackManager();
  if (!manager) return 0;
  return manager->impl_->Add(eventName, this, method, subscriberData);
}

void NUVCommand::RemoveCallback(NUVCommand* publisher, NUVCallbackId id) {
  if (!publisher || id == 0) return;
  NUVCallbackManager* manager = publisher->GetCallbackManager();
  if (manager) manager->impl_->Remove(id, this);
}
