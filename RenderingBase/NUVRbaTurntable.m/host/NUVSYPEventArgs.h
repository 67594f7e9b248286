#pragma once

#include "NUVBaseUnknown.h"
#include "NUVUnicodeString.h"

class NUVMetaClass;

// Arguments of a toolkit event, given to its handler: the name of the event raised.
//
// A host's toolkit provides: the arguments of each event it raises.
class NUV_HOST_API NUVSYPEventArgs : public NUVBaseUnknown {
 public:
  explicit NUVSYPEventArgs(const NUVUnicodeString& eventName = NUVUnicodeString());
  ~NUVSYPEventArgs() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  const NUVUnicodeString& GetEventName() const { return eventName_; }

 private:
  NUVUnicodeString eventName_;
};
