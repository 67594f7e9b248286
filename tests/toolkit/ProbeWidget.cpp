/*
 * Implements the probe control and describes it to the toolkit in the way a module describes its
 * widgets. A builder, registered under a name when the program loads, publishes tables of
 * properties and events; reads and writes through them end in the probe's public fields or in
 * SetLevel, and events end in its On... methods through weakly bound handlers. The probe records
 * what happens to it, so that tests can look at it afterwards.
 */
#include "ProbeWidget.h"

#include <new>

#include "NUVBoxingOfdouble.h"
#include "NUVFillDictionary.h"
#include "NUVISYPIntrospectable.h"
#include "NUVMetaClass.h"
#include "NUVSYPIntrospectableAdapter.h"
#include "NUVSYPMethEventHandlers.h"
#include "NUVSysDynamicCast.h"

// These three are shared by all probes, so a hook set by one test stays in force until it is
// cleared.
std::function<void(ProbeWidget*, bool)> ProbeWidget::onDestroyed;
std::function<void(ProbeWidget*)> ProbeWidget::onApply;
int ProbeWidget::alive = 0;

ProbeWidget::ProbeWidget() : self_(this) {
  ++alive;
}

ProbeWidget::~ProbeWidget() {
  --alive;
  // self_ can still be asked here, as members are destroyed after the destructor's body. The count
  // is lowered first, so a hook that reads alive no longer finds this widget in it.
  if (onDestroyed) onDestroyed(this, self_.IsNull());
}

NUVMetaClass* ProbeWidget::MetaObject() {
  // A function-local static, so the retrieval runs once, at first use, after the base class has
  // supplied its own meta object.
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("ProbeWidget", TypeOfClass_Implementation, NUVVidCtl::MetaObject(),
                             "NUVNull", "Tests", sizeof(ProbeWidget));
  return meta;
}

NUVMetaClass* ProbeWidget::GetMetaObject() const {
  return MetaObject();
}

// Names the base class instead of its own, so a lookup for a ProbeWidget refuses an object that is
// one in C++.
NUVMetaClass* MisdescribedProbeWidget::GetMetaObject() const {
  return NUVVidCtl::MetaObject();
}

// The probe's own name comes first and the base class's names follow, shifted by one: index 1 here
// asks the base for its index 0.
const char* ProbeWidget::GetResourceFilename(int index) {
  return index <= 0 ? "ProbeWidget" : NUVVidCtl::GetResourceFilename(index - 1);
}

void ProbeWidget::OnStyleBuilt() {
  ++styleBuilt;
  // Notes whether a named control can already be found at this moment, not merely later.
  namedObjectsAtStyleBuilt = RetrieveSypNamedObject("LevelBox") != nullptr;
}

void ProbeWidget::SetLevel(double value) {
  // Setting the value it already has announces nothing, so observers hear of real changes only.
  if (value == level) return;
  level = value;
  NUVISYPIntrospectable_var introspectable(this);
  if (!introspectable) return;
  // GetImpl(1) gives the adapter itself, where GetImpl(0) would give the widget it extends; the
  // announcement is made on the adapter.
  auto* adapter = dynamic_cast<NUVSYPIntrospectableAdapter*>(
      NUVSysDynamicCast(introspectable->GetImpl(1), NUVISYPIntrospectable::MetaObject()));
  if (adapter) adapter->DispatchModifyProperty("Level");
}

void ProbeWidget::OnApply(NUVBaseUnknown* sender, NUVSYPEventArgs* args) {
  applyCalls.push_back({sender, args ? args->GetEventName().ConvertToChar().CastToCharPtr() : "",
                        GetReferenceCount()});
  // The call is recorded before the hook runs, and nothing of the widget is touched after it.
  if (onApply) onApply(this);
}

void ProbeWidget::OnDismiss(NUVBaseUnknown*, NUVSYPEventArgs*) {
  RequestDelayedDestruction();
}

// Replaces the controls while one of them may still be raising this event, which is the case the
// restyling test is after.
void ProbeWidget::OnRestyle(NUVBaseUnknown*, NUVSYPEventArgs*) {
  SetCustomStyle("probe.sypstyle", "Other", "");
}

namespace {

// An unchecked cast: the accessors below must be given a ProbeWidget and nothing else.
ProbeWidget* Probe(NUVBaseUnknown* object) {
  return static_cast<ProbeWidget*>(object);
}

using ProbeHandler = NUVSYPWRefMethEventHandler<ProbeWidget, NUVSYPEventArgs>;

// The method is a template argument, so each instance is an ordinary function whose address fits
// the event table. An object of another class yields null instead of a handler.
template <void (ProbeWidget::*Method)(NUVBaseUnknown*, NUVSYPEventArgs*)>
NUVSYPEventHandler* MakeHandler(NUVBaseUnknown* object) {
  ProbeWidget* widget = NUVSysDynamicCast<ProbeWidget>(object);
  return widget ? new ProbeHandler(widget, Method) : nullptr;
}

NUVBaseUnknown_var Boxed(double value) {
  return NUVBoxingOfdouble::Box(value);
}

class ProbeWidgetBuilder : public NUVSYPMetaClassBuilder {
 public:
  ProbeWidgetBuilder() {
    className = "ProbeWidget";
    // Locked differs from its neighbours in the fourth field, 1 for read-only, and Secret in the
    // sixth, 0 for not published. The setters of the constant properties do nothing.
    NUVSYPMetaClassBuilderPropertyStruct doubles[] = {
        {"Level", "", "double", 0, "", 1, [](NUVBaseUnknown* o) { return Boxed(Probe(o)->level); },
         [](NUVBaseUnknown* o, const NUVBaseUnknown_var& v) {
           double d = 0;
           // A value that is not a boxed double leaves the level as it was. Going through
           // SetLevel, not the field, is what announces the change.
           if (NUVBoxingOfdouble::Unbox(v, d) == 0) Probe(o)->SetLevel(d);
         },
         0},
        {"MinLevel", "", "double", 0, "", 1, [](NUVBaseUnknown*) { return Boxed(0); },
         [](NUVBaseUnknown*, const NUVBaseUnknown_var&) {}, 0},
        {"MaxLevel", "", "double", 0, "", 1, [](NUVBaseUnknown*) { return Boxed(10); },
         [](NUVBaseUnknown*, const NUVBaseUnknown_var&) {}, 0},
        {"Locked", "", "double", 1, "", 1, [](NUVBaseUnknown*) { return Boxed(7); },
         [](NUVBaseUnknown*, const NUVBaseUnknown_var&) {}, 0},
        {"Secret", "", "double", 0, "", 0, [](NUVBaseUnknown*) { return Boxed(1); },
         [](NUVBaseUnknown*, const NUVBaseUnknown_var&) {}, 0},
    };
    // The counts are passed apart from the tables and must be changed with them when a row is
    // added or removed.
    int doubleCount = 5;
    SetProperties(doubleCount, doubles);
    // NotChoice has no storage of its own: it reads 0 while choice is 1, and writing 1 to it sets
    // choice to 0. These setters write the fields directly and announce nothing themselves.
    NUVSYPMetaClassBuilderPropertyStruct_int ints[] = {
        {"Choice", "", "int", 0, "", 1, [](NUVBaseUnknown* o) { return Probe(o)->choice; },
         [](NUVBaseUnknown* o, int v) { Probe(o)->choice = v; }, 0},
        {"NotChoice", "", "int", 0, "", 1,
         [](NUVBaseUnknown* o) { return Probe(o)->choice != 1 ? 1 : 0; },
         [](NUVBaseUnknown* o, int v) { Probe(o)->choice = v == 1 ? 0 : 1; }, 0},
        {"Flag", "", "int", 0, "", 1, [](NUVBaseUnknown* o) { return Probe(o)->flag; },
         [](NUVBaseUnknown* o, int v) { Probe(o)->flag = v; }, 0},
    };
    int intCount = 3;
    SetProperties_int(intCount, ints);
    NUVSYPMetaClassBuilderEventHandlerStruct events[] = {
        {NUVUnicodeString("Apply"), NUVSYPEventArgs::MetaObject(),
         &MakeHandler<&ProbeWidget::OnApply>},
        {NUVUnicodeString("Dismiss"), NUVSYPEventArgs::MetaObject(),
         &MakeHandler<&ProbeWidget::OnDismiss>},
        {NUVUnicodeString("Restyle"), NUVSYPEventArgs::MetaObject(),
         &MakeHandler<&ProbeWidget::OnRestyle>},
        {NUVUnicodeString("Special"), NUVBoxingOfdouble::MetaObject(),
         &MakeHandler<&ProbeWidget::OnApply>},
    };
    int eventCount = 4;
    SetEventHandlers(eventCount, events);
    // The factory hands out a new probe with one reference, which the caller has to release.
    CreateMetaClass([]() -> NUVBaseUnknown* { return new ProbeWidget; }, "NUVVidCtl");
  }
};

// Constructed during static initialisation, so the description is registered before any test runs.
NUVFillDictionary probeWidgetEntry("ProbeWidgetSYPMetaClassBuilder", &CreateProbeWidgetBuilder);

}  // namespace

NUVSYPMetaClassBuilder* CreateProbeWidgetBuilder() {
  return new (std::nothrow) ProbeWidgetBuilder;
}
