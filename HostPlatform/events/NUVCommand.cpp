#include "NUVCommand.h"

#include <string>

#include "HostPlatform/application/NUVTimeOutQueue.h"

class NUV_HOST_LOCAL NUVCommand::Impl {
 public:
  NUVCommand* parent = nullptr;
  std::string name;
};

NUVCommand::NUVCommand(NUVCommand* parent, const char* name) : impl_(new Impl) {
  impl_->parent = parent;
  if (name) impl_->name = name;
}

// A command that goes away takes its subscriptions and pending time-outs with it, so that no
// call-back ever reaches it afterwards.
NUVCommand::~NUVCommand() {
  DropSubscriptions();
  nuvapplication::DropTimeOutsOf(this);
  delete impl_;
}

NUVCallbackManager* NUVCommand::GetCallbackManager() {
  return nullptr;
}

NUVCommand* NUVCommand::GetParent() const {
  return impl_->parent;
}

const char* NUVCommand::GetName() const {
  return impl_->name.c_str();
}
