#pragma once

#include <cstdint>

#include "NUVBaseUnknown.h"

class NUVCallbackManager;
class NUVNotification;
class NUVCommand;

// Subscription id: 0 means no subscription.
typedef int32_t NUVCallbackId;

// Member call-back of a subscriber: event name, publisher data, notification, subscriber data,
// subscription id. A derived class passes its own member with NUVCommandMethodOf.
typedef void (NUVCommand::*NUVCommandMethod)(const char* eventName, void* publisherData,
                                             NUVNotification* notification, void* subscriberData,
                                             NUVCallbackId id);

template <class T>
NUVCommandMethod NUVCommandMethodOf(void (T::*method)(const char*, void*, NUVNotification*, void*,
                                                      NUVCallbackId)) {
  return static_cast<NUVCommandMethod>(method);
}

// A command is both a subscriber (AddCallback, RemoveCallback) and a publisher of events
// (its callback manager). When a command is destroyed, its own subscriptions and the
// time-outs armed for it go with it, so no call-back reaches a dead subscriber.
//
// A host provides: subscriptions whose call-backs reach the subscriber's member until removed,
// ids other than 0, and removal from inside the call-back being delivered.
class NUV_HOST_API NUVCommand : public NUVBaseUnknown {
 public:
  explicit NUVCommand(NUVCommand* parent = nullptr, const char* name = nullptr);
  ~NUVCommand() override;

  NUVCommand(const NUVCommand&) = delete;
  NUVCommand& operator=(const NUVCommand&) = delete;

  // Subscribes `method` of this command to `eventName` of `publisher`. Returns the id, or 0
  // when the publisher is null or has no callback manager.
  NUVCallbackId AddCallback(NUVCommand* publisher, const char* eventName, NUVCommandMethod method,
                            void* subscriberData);
  // Ends the subscription `id` of this command on `publisher`; unknown ids are ignored.
  void RemoveCallback(NUVCommand* publisher, NUVCallbackId id);

  // The events this command publishes; null for commands that publish nothing.
  virtual NUVCallbackManager* GetCallbackManager();

  NUVCommand* GetParent() const;
  const char* GetName() const;

 private:
  void DropSubscriptions();
  class Impl;
  Impl* impl_;
};
