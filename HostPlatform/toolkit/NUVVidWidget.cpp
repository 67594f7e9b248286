#include "NUVVidWidget.h"

#include "HostPlatform/toolkit/NUVSypClassDescription.h"
#include "HostPlatform/toolkit/NUVToolkitState.h"
#include "NUVISYPIntrospectable.h"
#include "NUVMetaClass.h"
#include "NUVSYPIntrospectableAdapter.h"

NUVVidWidget::NUVVidWidget(NUVCommand* parent, const char* name)
    : NUVCommand(parent, name), impl_(new Impl) {
  NUVToolkitState::WidgetCreated(this);
}

NUVVidWidget::~NUVVidWidget() {
  if (impl_->adapter) {
    impl_->adapter->Detach();
    impl_->adapter->Release();
    impl_->adapter = nullptr;
  }
  NUVToolkitState::WidgetGone(this);
  delete impl_;
}

NUVMetaClass* NUVVidWidget::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVVidWidget", TypeOfClass_Implementation,
                                                     NUVBaseUnknown::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVVidWidget));
  return meta;
}

NUVMetaClass* NUVVidWidget::GetMetaObject() const {
  return MetaObject();
}

const char* NUVVidWidget::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVVidWidget::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

uint32_t NUVVidWidget::Release() {
  // A widget ends through the base count in every case, delayed destruction included (which
  // drains it), so that weak references see the end the same way.
  return NUVBaseUnknown::Release();
}

void NUVVidWidget::RequestDelayedDestruction() {
  NUVToolkitState::RequestEnd(this);
}

void NUVVidWidget::SetVisibleFlag(int visible) {
  impl_->visible = visible ? 1 : 0;
}

int NUVVidWidget::GetVisibleFlag() const {
  return impl_->visible;
}

void NUVVidWidget::Update() {}

const char* NUVVidWidget::GetResourceFilename(int index) {
  return index == 0 ? "NUVVidWidget" : nullptr;
}

NUVBaseUnknown* NUVVidWidget::FindInterface(const IID& iid) {
  if (iid == IID_NUVISYPIntrospectable) {
    // Offered only when the class publishes something; a widget in its destructor offers
    // nothing new.
    if (GetReferenceCount() == 0 || !NUVSypClassDescription::ForObject(this)) return nullptr;
    if (!impl_->adapter) impl_->adapter = new NUVSYPIntrospectableAdapter(this);
    return impl_->adapter;
  }
  return NUVCommand::FindInterface(iid);
}
