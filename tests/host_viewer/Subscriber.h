#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NUVCommand.h"
#include "NUVNotification.h"

// A subscriber that records the events it receives and runs an optional action in each.
class Subscriber : public NUVCommand {
 public:
  NUVCallbackId Subscribe(NUVCommand* publisher, const char* eventName) {
    return AddCallback(publisher, eventName, NUVCommandMethodOf(&Subscriber::OnEvent), nullptr);
  }

  void OnEvent(const char* eventName, void* publisherData, NUVNotification*, void*,
               NUVCallbackId id) {
    received.emplace_back(eventName);
    lastPublisherData = publisherData;
    if (action) action(id);
  }

  std::vector<std::string> received;
  void* lastPublisherData = nullptr;
  std::function<void(NUVCallbackId)> action;
};
