/*
 * Registers one callback with a publisher, then counts each delivery and runs the current action
 * inside the dispatch.
 */
#include "EventProbe.h"

namespace lifetime {

NUVCallbackId EventProbe::Subscribe(NUVCommand* publisher, const char* eventName) {
  publisher_ = publisher;
  id_ = AddCallback(publisher, eventName, NUVCommandMethodOf(&EventProbe::OnEvent), nullptr);
  return id_;
}

void EventProbe::Unsubscribe() {
  // Zero means no subscription, so a second call removes nothing.
  if (id_ != 0) RemoveCallback(publisher_, id_);
  publisher_ = nullptr;
  id_ = 0;
}

void EventProbe::OnEvent(const char*, void*, NUVNotification*, void*, NUVCallbackId) {
  ++calls;
  if (action) {
    // The action may clear itself.
    const std::function<void()> run = action;
    run();
  }
}

}  // namespace lifetime
