#pragma once

#include "NUVCommand.h"

// Synchronous event dispatch in subscription order. During a dispatch, a subscription removed
// is not called any more, and one added is first called by the next dispatch. Dispatches may
// nest; the manager may be destroyed inside one of its own dispatches.
//
// A host provides: DispatchCallbacks that calls every subscriber before it returns, with
// removals and additions during a dispatch taking effect as said above.
class NUV_HOST_API NUVCallbackManager {
 public:
  NUVCallbackManager();
  ~NUVCallbackManager();
  NUVCallbackManager(const NUVCallbackManager&) = delete;
  NUVCallbackManager& operator=(const NUVCallbackManager&) = delete;

  // Calls every subscriber of `eventName` (compared as text) before returning.
  void DispatchCallbacks(const char* eventName, NUVNotification* notification, void* publisherData);

  // Number of live subscriptions to `eventName` (all events when null).
  int CountCallbacks(const char* eventName = nullptr) const;

 private:
  friend class NUVCommand;
  friend class NUVCallbackManagerAccess;
  class Impl;
  Impl* impl_;
};
