/*
 * Keeps the values being edited in the panel and passes them on only when the user validates.
 * Direction and mode are each stored as one int, read and written through a pair of opposite
 * properties, so the two of a pair never both read 1. A changed angle or duration is stored first,
 * then dispatched by property name through the introspection adapter. Both panel events request a
 * delayed destruction, and the destructor reports the end to the player customisation.
 */
#include "NUVRbaTurntableWidget.h"

#include "NUVCheck.h"
#include "NUVISYPIntrospectable.h"
#include "NUVMetaClass.h"
#include "NUVRbaTurntablePlayerCusto.h"
#include "NUVSYPIntrospectableAdapter.h"
#include "NUVSysDynamicCast.h"
#include "NUVVidCtlGroupBox.h"

NUVMetaClass* NUVRbaTurntableWidget::meta_object = nullptr;

NUVRbaTurntableWidget::NUVRbaTurntableWidget() {
  SetCustomStyle("NUVRbaTurntableWidget.sypstyle", "Default", "");
}

NUVRbaTurntableWidget::NUVRbaTurntableWidget(double angle, double duration, bool clockwise,
                                             int turntableMode)
    : angleValue(angle),
      durationValue(duration),
      clockwiseValue(clockwise ? 1 : 0),
      turntableModeValue(turntableMode) {
  SetCustomStyle("NUVRbaTurntableWidget.sypstyle", "Default", "");
}

NUVRbaTurntableWidget::~NUVRbaTurntableWidget() {
  // The only way the player customisation learns that the panel is gone.
  if (playerCusto) playerCusto->WidgetDestroyed();
  playerCusto = nullptr;
}

NUVMetaClass* NUVRbaTurntableWidget::MetaObject() {
  // Built on the first call and kept; GetMetaObject, IsA and IsAKindOf all come through here, so
  // any of them may be that first call.
  if (!meta_object)
    meta_object = fct_RetrieveMetaObject("NUVRbaTurntableWidget", TypeOfClass_Implementation,
                                         NUVVidCtl::MetaObject(), "NUVNull", "RenderingBase",
                                         sizeof(NUVRbaTurntableWidget));
  return meta_object;
}

NUVMetaClass* NUVRbaTurntableWidget::GetMetaObject() const {
  return MetaObject();
}

const char* NUVRbaTurntableWidget::IsA() const {
  return MetaObject()->GetClassName();
}

int NUVRbaTurntableWidget::IsAKindOf(const char* className) const {
  return MetaObject()->IsAKindOf(className);
}

const char* NUVRbaTurntableWidget::GetResourceFilename(int index) {
  // Index 0 or less names this class's own resource; a higher one goes to the base class with one
  // level taken off, so 1 asks the base for its 0.
  if (index <= 0) return "NUVRbaTurntableWidget";
  return NUVVidWidget::GetResourceFilename(index - 1);
}

void NUVRbaTurntableWidget::OnStyleBuilt() {
  NUVBaseUnknown* named = RetrieveSypNamedObject("RotationMode");
  NUVVidCtlGroupBox* rotationMode = NUVSysDynamicCast<NUVVidCtlGroupBox>(named);
  if (rotationMode) rotationMode->SetVisibleFlag(1);
}

double NUVRbaTurntableWidget::GetAngle() const {
  return angleValue;
}

void NUVRbaTurntableWidget::SetAngle(double angle) {
  // An equal value stops here, so a listener that writes back what it was just told starts no
  // second announcement. NaN differs even from itself and is announced each time.
  if (angle == angleValue) return;
  angleValue = angle;
  AnnounceChange("Angle");
}

double NUVRbaTurntableWidget::GetDuration() const {
  return durationValue;
}

void NUVRbaTurntableWidget::SetDuration(double duration) {
  if (duration == durationValue) return;
  durationValue = duration;
  AnnounceChange("Duration");
}

int NUVRbaTurntableWidget::GetClockwise() const {
  return clockwiseValue;
}

void NUVRbaTurntableWidget::SetClockwise(int clockwise) {
  clockwiseValue = clockwise;
}

int NUVRbaTurntableWidget::GetCounterClockwise() const {
  // Everything but 1 reads as counter-clockwise: a stored 0 and a stored 2 both give 1 here.
  return clockwiseValue != 1 ? 1 : 0;
}

void NUVRbaTurntableWidget::SetCounterClockwise(int counterClockwise) {
  clockwiseValue = counterClockwise == 1 ? 0 : 1;
}

int NUVRbaTurntableWidget::GetTurntableMode() const {
  return turntableModeValue;
}

void NUVRbaTurntableWidget::SetTurntableMode(int turntableMode) {
  turntableModeValue = turntableMode;
}

int NUVRbaTurntableWidget::GetOrbitalMode() const {
  return turntableModeValue != 1 ? 1 : 0;
}

void NUVRbaTurntableWidget::SetOrbitalMode(int orbitalMode) {
  // Only 1 selects orbital; writing 0 selects turntable, just as SetCounterClockwise(0) selects
  // clockwise.
  turntableModeValue = orbitalMode == 1 ? 0 : 1;
}

void NUVRbaTurntableWidget::AnnounceChange(const char* property) {
  NUVISYPIntrospectable_var introspectable(this);
  if (!introspectable) return;
  NUVBaseUnknown* implementation = introspectable->GetImpl(1);
  // The dispatch is called on the adapter class, not on the interface, so the implementation
  // behind the interface is fetched and cast down to it.
  NUVSYPIntrospectableAdapter* adapter = dynamic_cast<NUVSYPIntrospectableAdapter*>(
      NUVSysDynamicCast(implementation, NUVISYPIntrospectable::MetaObject()));
  if (adapter)
    adapter->DispatchModifyProperty(property);
  else
    CheckFailure__("Bad Introspectable implementation!", "NUVRbaTurntableWidget", __LINE__,
                   nullptr);
  introspectable.Reset();
}

void NUVRbaTurntableWidget::OnValidateTurnTable(NUVBaseUnknown*, NUVSYPEventArgs*) {
  if (playerCusto)
    playerCusto->SetAnimationParameters(static_cast<float>(angleValue),
                                        static_cast<float>(durationValue), clockwiseValue == 1,
                                        turntableModeValue);
  // Requested after the hand-over, and delayed because this handler is still running on the
  // widget.
  RequestDelayedDestruction();
}

void NUVRbaTurntableWidget::OnCancelTurnTable(NUVBaseUnknown*, NUVSYPEventArgs*) {
  RequestDelayedDestruction();
}
