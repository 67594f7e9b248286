#pragma once

#include <functional>

#include "NUVCommand.h"
#include "NUVNotification.h"

namespace lifetime {

// Another subscriber of a viewer's event, as other parts of the host are: it counts what it
// receives and runs its action inside the dispatch.
class EventProbe : public NUVCommand {
 public:
  EventProbe() : NUVCommand(nullptr, nullptr) {}
  NUVCallbackId Subscribe(NUVCommand* publisher, const char* eventName);
  // Removes the subscription made last; its publisher must still live.
  void Unsubscribe();
  void OnEvent(const char* eventName, void* publisherData, NUVNotification* notification,
               void* subscriberData, NUVCallbackId id);

  int calls = 0;
  std::function<void()> action;  // runs at every call while set

 private:
  NUVCommand* publisher_ = nullptr;
  NUVCallbackId id_ = 0;
};

}  // namespace lifetime
