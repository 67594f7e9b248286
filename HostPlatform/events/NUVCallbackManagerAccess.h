#pragma once

#include <functional>

#include "NUVCallbackManager.h"

// Host-side controls of a callback manager (not for modules).
class NUV_HOST_API NUVCallbackManagerAccess {
 public:
  // Called at the start of every DispatchCallbacks on `manager` with the event name (the
  // host application's session log); an empty function removes it.
  static void SetDispatchObserver(NUVCallbackManager* manager,
                                  std::function<void(const char* eventName)> observer);
};
