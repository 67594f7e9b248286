/*
 * Describes the turntable widget to the toolkit so that its properties and events can be reached
 * by name. A static dictionary entry leads to the factory, the factory makes the builder, and the
 * builder's constructor fills tables of plain functions before creating the meta class. Those
 * functions receive the widget as a base object and forward to it: doubles travel boxed, ints
 * travel as they are, and events get a handler object bound to a widget method.
 */
#include "NUVRbaTurntableWidgetSYPIntro.h"

#include <new>

#include "NUVBoxingOfdouble.h"
#include "NUVCheck.h"
#include "NUVFillDictionary.h"
#include "NUVRbaTurntableWidget.h"
#include "NUVSYPEventArgs.h"
#include "NUVSYPMethEventHandlers.h"
#include "NUVSysDynamicCast.h"
#include "NUVUnicodeString.h"

namespace {

// One handler class serves both events; it holds the widget weakly.
using NUVRbaTurntableWidgetEventHandler =
    NUVSYPWRefMethEventHandler<NUVRbaTurntableWidget, NUVSYPEventArgs>;

// Unchecked cast: the property functions below rely on being called with a non-null
// NUVRbaTurntableWidget.
NUVRbaTurntableWidget* Widget(NUVBaseUnknown* object) {
  return static_cast<NUVRbaTurntableWidget*>(object);
}

// The new widget carries one reference, which passes to the caller; the result is null when the
// class allocator refuses.
NUVBaseUnknown* CreateWidget() {
  return new NUVRbaTurntableWidget();
}

NUVBaseUnknown_var GetAngle(NUVBaseUnknown* object) {
  return NUVBoxingOfdouble::Box(Widget(object)->GetAngle());
}
void SetAngle(NUVBaseUnknown* object, const NUVBaseUnknown_var& value) {
  double angle = 0;
  // Unbox answers 0 on success. With any other answer the widget keeps its angle instead of taking
  // the 0 set above. No limit is applied here: 400 reaches the widget as 400, although MaxAngle
  // reads 360.
  if (NUVBoxingOfdouble::Unbox(value, angle) == 0) Widget(object)->SetAngle(angle);
}
NUVBaseUnknown_var GetDuration(NUVBaseUnknown* object) {
  return NUVBoxingOfdouble::Box(Widget(object)->GetDuration());
}
void SetDuration(NUVBaseUnknown* object, const NUVBaseUnknown_var& value) {
  double duration = 0;
  // Same rule as for the angle: a value that does not unbox leaves the duration unchanged.
  if (NUVBoxingOfdouble::Unbox(value, duration) == 0) Widget(object)->SetDuration(duration);
}

// The limits are constants: their setters accept any value and keep nothing.
NUVBaseUnknown_var GetMinAngle(NUVBaseUnknown*) {
  return NUVBoxingOfdouble::Box(1.0);
}
NUVBaseUnknown_var GetMaxAngle(NUVBaseUnknown*) {
  return NUVBoxingOfdouble::Box(360.0);
}
NUVBaseUnknown_var GetMinDuration(NUVBaseUnknown*) {
  return NUVBoxingOfdouble::Box(1.0);
}
NUVBaseUnknown_var GetMaxDuration(NUVBaseUnknown*) {
  return NUVBoxingOfdouble::Box(60.0);
}
// Shared by the four limits. Writing 500 to MaxAngle unboxes it into a local and drops it, so the
// next read still gives 360.
void SetConstant(NUVBaseUnknown*, const NUVBaseUnknown_var& value) {
  double ignored = 0;
  NUVBoxingOfdouble::Unbox(value, ignored);
}

// The four int properties below need no boxing and no conversion check; they go into the separate
// int table.
int GetClockwise(NUVBaseUnknown* object) {
  return Widget(object)->GetClockwise();
}
void SetClockwise(NUVBaseUnknown* object, int value) {
  Widget(object)->SetClockwise(value);
}
int GetCounterClockwise(NUVBaseUnknown* object) {
  return Widget(object)->GetCounterClockwise();
}
void SetCounterClockwise(NUVBaseUnknown* object, int value) {
  Widget(object)->SetCounterClockwise(value);
}
int GetOrbitalMode(NUVBaseUnknown* object) {
  return Widget(object)->GetOrbitalMode();
}
void SetOrbitalMode(NUVBaseUnknown* object, int value) {
  Widget(object)->SetOrbitalMode(value);
}
int GetTurntableMode(NUVBaseUnknown* object) {
  return Widget(object)->GetTurntableMode();
}
void SetTurntableMode(NUVBaseUnknown* object, int value) {
  Widget(object)->SetTurntableMode(value);
}

// Common path of both event factories: checks the object, then binds the given widget method to
// it. Each failure yields null, so callers must test the result.
NUVSYPEventHandler* CreateHandler(NUVBaseUnknown* i_pObj,
                                  NUVRbaTurntableWidgetEventHandler::MemberFunction function) {
  if (!i_pObj) {
    Check_Pointer_Failed__("i_pObj", "NUVRbaTurntableWidgetSYPIntro", __LINE__, nullptr);
    return nullptr;
  }
  // Unlike the property functions, this one verifies the type, so an object of another class is
  // reported and refused rather than bound to a method it does not have.
  NUVRbaTurntableWidget* pObj = NUVSysDynamicCast<NUVRbaTurntableWidget>(i_pObj);
  if (!pObj) {
    Check_Pointer_Failed__("pObj", "NUVRbaTurntableWidgetSYPIntro", __LINE__, nullptr);
    return nullptr;
  }
  NUVRbaTurntableWidgetEventHandler* handler =
      new NUVRbaTurntableWidgetEventHandler(pObj, function);
  // The class allocator answers null instead of throwing, hence the test after new.
  if (!handler) return nullptr;
  return handler;
}

NUVSYPEventHandler* CreateValidateTurnTableHandler(NUVBaseUnknown* object) {
  return CreateHandler(object, &NUVRbaTurntableWidget::OnValidateTurnTable);
}

NUVSYPEventHandler* CreateCancelTurnTableHandler(NUVBaseUnknown* object) {
  return CreateHandler(object, &NUVRbaTurntableWidget::OnCancelTurnTable);
}

}  // namespace

// Order matters here: the names and the three tables are set first, and CreateMetaClass comes
// last.
NUVRbaTurntableWidgetSYPMetaClassBuilder::NUVRbaTurntableWidgetSYPMetaClassBuilder() {
  className = "NUVRbaTurntableWidget";
  description = "";
  category = "";

  // Each row pairs a name with its getter and setter. The limits have setters too, all pointing to
  // SetConstant.
  NUVSYPMetaClassBuilderPropertyStruct doubleProperties[6] = {
      {"Angle", "", "double", 0, "", 1, &GetAngle, &SetAngle, 0},
      {"Duration", "", "double", 0, "", 1, &GetDuration, &SetDuration, 0},
      {"MinAngle", "", "double", 0, "", 1, &GetMinAngle, &SetConstant, 0},
      {"MaxAngle", "", "double", 0, "", 1, &GetMaxAngle, &SetConstant, 0},
      {"MinDuration", "", "double", 0, "", 1, &GetMinDuration, &SetConstant, 0},
      {"MaxDuration", "", "double", 0, "", 1, &GetMaxDuration, &SetConstant, 0},
  };
  // The count is passed apart from the array, so it must change together with the number of rows;
  // the same holds for the int and event tables.
  int doubleCount = 6;
  SetProperties(doubleCount, doubleProperties);

  NUVSYPMetaClassBuilderPropertyStruct_int intProperties[4] = {
      {"Clockwise", "", "int", 0, "", 1, &GetClockwise, &SetClockwise, 0},
      {"CounterClockwise", "", "int", 0, "", 1, &GetCounterClockwise, &SetCounterClockwise, 0},
      {"OrbitalMode", "", "int", 0, "", 1, &GetOrbitalMode, &SetOrbitalMode, 0},
      {"TurntableMode", "", "int", 0, "", 1, &GetTurntableMode, &SetTurntableMode, 0},
  };
  int intCount = 4;
  SetProperties_int(intCount, intProperties);

  {
    // Each row gives the event name, the meta object of its argument class and the factory for its
    // handler.
    NUVSYPMetaClassBuilderEventHandlerStruct events[2] = {
        {NUVUnicodeString("ValidateTurnTable"), NUVSYPEventArgs::MetaObject(),
         &CreateValidateTurnTableHandler},
        {NUVUnicodeString("CancelTurnTable"), NUVSYPEventArgs::MetaObject(),
         &CreateCancelTurnTableHandler},
    };
    int eventCount = 2;
    SetEventHandlers(eventCount, events);

    CreateMetaClass(&CreateWidget, "NUVVidCtl");
  }  // the two event names end here; the builder kept copies
}

NUVSYPMetaClassBuilder* fctCreateNUVRbaTurntableWidgetSYPMetaClassBuilder() {
  // With nothrow, a failed allocation gives null rather than an exception crossing the extern "C"
  // function.
  return new (std::nothrow) NUVRbaTurntableWidgetSYPMetaClassBuilder();
}

// Made when the module is loaded, after the two component entries (the registration's
// source comes first in the module).
static NUVFillDictionary nuvRbaTurntableWidgetBuilderEntry(
    "NUVRbaTurntableWidgetSYPMetaClassBuilder", &fctCreateNUVRbaTurntableWidgetSYPMetaClassBuilder);
