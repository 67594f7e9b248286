#pragma once

#include "NUVCommand.h"

class NUVMetaClass;

// Base of every object of the widget toolkit. Widgets are reference counted like every platform
// object, and also end on request: RequestDelayedDestruction ends the widget at the next idle
// moment of the event loop, on the same thread, even while references to it are held. At that
// moment the toolkit first lets go of its own references (a window drops its content), then
// destroys the widget; every reference still held is void from then on, and its holder learns of
// the end from the widget's destructor or through a weak reference (which is null from the
// start of the destructor). A widget whose last reference goes before that moment is destroyed
// at once, and its pending request is dropped.
//
// A widget whose class has an introspection description offers NUVISYPIntrospectable.
// The order of the virtual declarations is the order of the slots and must not change.
//
// A host's toolkit provides: RequestDelayedDestruction, carried out by its idle work after the
// call-back in progress.
class NUV_HOST_API NUVVidWidget : public NUVCommand {
 public:
  explicit NUVVidWidget(NUVCommand* parent = nullptr, const char* name = nullptr);
  ~NUVVidWidget() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  uint32_t Release() override;

  // Asks the toolkit to end the widget at the next idle moment; later requests change nothing.
  virtual void RequestDelayedDestruction();

  // Whether the widget is shown (1) or hidden (0).
  virtual void SetVisibleFlag(int visible);
  virtual int GetVisibleFlag() const;

  // Shows again what the widget presents (for a styled control: reads every bound property).
  virtual void Update();

  // Names of the message catalogues that hold the widget's texts, most specific first: index
  // 0, 1, ... until null. The toolkit's own list holds "NUVVidWidget".
  virtual const char* GetResourceFilename(int index);

 protected:
  NUVBaseUnknown* FindInterface(const IID& iid) override;

 private:
  friend class NUVToolkitState;
  class Impl;
  Impl* impl_;
};
