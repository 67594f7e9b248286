#pragma once

#include "NUVBaseUnknown.h"

class NUVMetaClass;

// The object through which the toolkit delivers an event to the object it was bound for. A
// handler is made by the event's factory in the object's introspection description when the
// toolkit binds the event; the toolkit owns it and gives it back with Release. A handler may
// outlive its target: it then drops what it is given and answers IsTargetGone with nonzero.
// The order of the declarations is the order of the slots and must not change.
//
// A host's toolkit provides: the binding of handlers to named events and their release.
class NUV_HOST_API NUVSYPEventHandler : public NUVBaseUnknown {
 public:
  NUVSYPEventHandler();
  ~NUVSYPEventHandler() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  // Delivers the event raised by `sender` with its arguments.
  virtual void Deliver(NUVBaseUnknown* sender, NUVBaseUnknown* args) = 0;
  // The class the arguments must be of.
  virtual NUVMetaClass* GetArgumentClass() = 0;
  // Nonzero when the target is gone, so that deliveries are dropped.
  virtual int IsTargetGone() = 0;
};
