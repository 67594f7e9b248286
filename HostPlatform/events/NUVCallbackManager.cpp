#include "NUVCallbackManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/events/NUVCallbackManagerAccess.h"
#include "HostPlatform/events/NUVSubscriptions.h"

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

}  // namespace

class NUVCallbackManager::Impl {
 public:
  std::vector<Subscription> subscriptions;
  DispatchFrame* frames = nullptr;
  // Shared, so a dispatch keeps the observer it calls alive without copying (or allocating).
  std::shared_ptr<const std::function<void(const char*)>> dispatchObserver;

  NUVCallbackId Add(const char* eventName, NUVCommand* subscriber, NUVCommandMethod method,
                    void* data) {
    NUVCallbackId id = nextId++;
    if (nextId <= 0) nextId = 1;  // ids stay positive; 0 means none
    subscriptions.push_back(Subscription{id, eventName, subscriber, method, data, true});
    return id;
  }

  bool Remove(NUVCallbackId id, const NUVCommand* subscriber) {
    for (auto& s : subscriptions) {
      if (s.id == id && s.alive && s.subscriber == subscriber) {
        s.alive = false;
        Compact();
        return true;
      }
    }
    return false;
  }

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

namespace nuvevents {

std::vector<NUVCallbackManager*>& LiveManagers() {
  static auto* managers = new std::vector<NUVCallbackManager*>;
  return *managers;
}

}  // namespace nuvevents

using nuvevents::LiveManagers;

NUVCallbackManager::NUVCallbackManager() : impl_(new Impl) {
  LiveManagers().push_back(this);
}

NUVCallbackManager::~NUVCallbackManager() {
  for (DispatchFrame* f = impl_->frames; f; f = f->outer) f->managerDestroyed = true;
  auto& live = LiveManagers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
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

void NUVCommand::DropSubscriptions() {
  for (NUVCallbackManager* manager : LiveManagers()) manager->impl_->DropSubscriber(this);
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
