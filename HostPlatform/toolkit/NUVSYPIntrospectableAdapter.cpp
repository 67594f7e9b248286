/*
 * Lets a caller read and write an object's properties and raise its events by name. Each request
 * finds the object's class description, checks the entry's type and then calls the getter, setter
 * or handler factory recorded there. Double values travel boxed and int values plain. After a
 * write, controls of the object's style that are bound to the property are refreshed.
 */
#include "NUVSYPIntrospectableAdapter.h"

#include "HostPlatform/toolkit/NUVSypClassDescription.h"
#include "HostPlatform/toolkit/NUVSypStyle.h"
#include "HostPlatform/toolkit/NUVToolkitState.h"
#include "NUVBoxingOfdouble.h"
#include "NUVMetaClass.h"
#include "NUVSYPEventArgs.h"
#include "NUVSYPEventHandler.h"
#include "NUVVidCtl.h"

// The object is kept as a plain pointer without a reference, so Detach must be called before the
// object goes away.
NUVSYPIntrospectableAdapter::NUVSYPIntrospectableAdapter(NUVBaseUnknown* object)
    : object_(object) {}

NUVSYPIntrospectableAdapter::~NUVSYPIntrospectableAdapter() = default;

NUVMetaClass* NUVSYPIntrospectableAdapter::MetaObject() {
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("NUVSYPIntrospectableAdapter", TypeOfClass_Implementation,
                             NUVISYPIntrospectable::MetaObject(), "NUVNull", "System",
                             sizeof(NUVSYPIntrospectableAdapter));
  return meta;
}

NUVMetaClass* NUVSYPIntrospectableAdapter::GetMetaObject() const {
  return MetaObject();
}

const char* NUVSYPIntrospectableAdapter::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVSYPIntrospectableAdapter::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

// Kind 1 asks for the adapter itself; other kinds give the adapted object. After Detach there is
// no object left, so the adapter is returned whatever the kind.
NUVBaseUnknown* NUVSYPIntrospectableAdapter::GetImpl(int kind) {
  if (kind == 1 || !object_) return this;
  return object_;
}

void NUVSYPIntrospectableAdapter::Detach() {
  object_ = nullptr;
}

namespace {

using Property = NUVSypClassDescription::Property;

// An object in its destructor (count 0) is not reached through its description any more.
const Property* FindTyped(NUVBaseUnknown* object, const char* name, bool isInt) {
  if (!object || !name || object->GetReferenceCount() == 0) return nullptr;
  const NUVSypClassDescription* d = NUVSypClassDescription::ForObject(object);
  const Property* p = d ? d->FindProperty(name) : nullptr;
  // The type must match as well as the name: an int property asked for through GetDoubleProperty
  // counts as not found, so a getter of the other type is never called.
  return p && p->isInt == isInt ? p : nullptr;
}

// A value written through the interface is shown by the controls bound to it at once: the int
// setters announce nothing.
void ShowChange(NUVBaseUnknown* object, const char* name) {
  auto* control = dynamic_cast<NUVVidCtl*>(object);
  if (!control) return;
  if (NUVSypStyle* style = NUVToolkitState::Of(control).style.get()) style->Refresh(name);
}

}  // namespace

const char* NUVSYPIntrospectableAdapter::GetSypClassName() {
  // The name may be that of a base class, since ForObject climbs to the nearest class with a
  // description. The text belongs to the cached description and lasts until ForgetAll.
  const NUVSypClassDescription* d = NUVSypClassDescription::ForObject(object_);
  return d ? d->className.c_str() : "";
}

HRESULT NUVSYPIntrospectableAdapter::GetDoubleProperty(const char* name, double& value) {
  const Property* p = FindTyped(object_, name, false);
  if (!p || !p->doubleGetter) return E_FAIL;
  // Unbox returns 0 on success, which is the only case reported as S_OK.
  return NUVBoxingOfdouble::Unbox(p->doubleGetter(object_), value) == 0 ? S_OK : E_FAIL;
}

HRESULT NUVSYPIntrospectableAdapter::SetDoubleProperty(const char* name, double value) {
  const Property* p = FindTyped(object_, name, false);
  if (!p || p->readOnly || !p->doubleSetter) return E_FAIL;
  NUVBaseUnknown_var box = NUVBoxingOfdouble::Box(value);
  if (!box) return E_OUTOFMEMORY;
  // The setter runs the object's own code, which may drop the last outside reference; this one
  // keeps the object alive until ShowChange is done with it.
  NUVBaseUnknown_var keep(object_);
  p->doubleSetter(object_, box);
  ShowChange(object_, name);
  return S_OK;
}

HRESULT NUVSYPIntrospectableAdapter::GetIntProperty(const char* name, int& value) {
  const Property* p = FindTyped(object_, name, true);
  if (!p || !p->intGetter) return E_FAIL;
  value = p->intGetter(object_);
  return S_OK;
}

HRESULT NUVSYPIntrospectableAdapter::SetIntProperty(const char* name, int value) {
  const Property* p = FindTyped(object_, name, true);
  if (!p || p->readOnly || !p->intSetter) return E_FAIL;
  NUVBaseUnknown_var keep(object_);
  p->intSetter(object_, value);
  ShowChange(object_, name);
  return S_OK;
}

HRESULT NUVSYPIntrospectableAdapter::RaiseEvent(const char* name, NUVBaseUnknown* sender) {
  if (!object_ || !name || object_->GetReferenceCount() == 0) return E_FAIL;
  const NUVSypClassDescription* d = NUVSypClassDescription::ForObject(object_);
  const NUVSypClassDescription::Event* e = d ? d->FindEvent(name) : nullptr;
  if (!e) return E_FAIL;
  NUVBaseUnknown_var keep(object_);
  NUVBaseUnknown_var handler;
  // A handler is made for this one delivery. Attach takes over the reference the factory returned,
  // so it is released on return.
  handler.Attach(e->factory(object_));
  if (!handler) return E_FAIL;
  NUVBaseUnknown_var args;
  args.Attach(new NUVSYPEventArgs(NUVUnicodeString(name)));
  if (!args) return E_OUTOFMEMORY;
  static_cast<NUVSYPEventHandler*>(handler.Get())->Deliver(sender, args);
  return S_OK;
}

HRESULT NUVSYPIntrospectableAdapter::DispatchModifyProperty(const char* propertyName) {
  auto* widget = dynamic_cast<NUVVidWidget*>(object_);
  if (!widget || !propertyName) return E_FAIL;
  // The name is not checked against the description. Bound controls are refreshed before the
  // change is announced, so listeners find them up to date; an empty name refreshes every bound
  // control.
  ShowChange(object_, propertyName);
  NUVToolkitState::PropertyChanged(widget, propertyName);
  return S_OK;
}
