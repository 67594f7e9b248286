#pragma once

#include <cstdint>
#include <functional>

#include "NUVCallbackManager.h"

// Host-side controls of a callback manager (not for modules).
class NUV_HOST_API NUVCallbackManagerAccess {
 public:
  // Called at the start of every DispatchCallbacks on `manager` with the event name (the
  // host application's session log); an empty function removes it.
  static void SetDispatchObserver(NUVCallbackManager* manager,
                                  std::function<void(const char* eventName)> observer);
  // How many times, since the process started, a subscriber being destroyed has left a
  // manager it had subscriptions on: the work of ending subscribers, for tests that check it
  // grows with their subscriptions only.
  static uint64_t ManagersLeft();
};
