#include "NUVRbaTurntablePlayerCusto.h"

#include <cmath>

#include "NUVMetaClass.h"
#include "NUVMsgCatalog.h"
#include "NUVPlayExperience.h"
#include "NUVRbaTurntableAnimator.h"
#include "NUVRbaTurntableDialog.h"
#include "NUVRbaTurntableTruncate.h"
#include "NUVRbaTurntableWidget.h"
#include "NUVString.h"
#include "NUVSysDynamicCast.h"
#include "NUVToCreateBOA.h"
#include "NUVUnicodeString.h"

namespace {

constexpr uint16_t kObjectGiven = 1;
constexpr uint16_t kBound = 2;
constexpr uint16_t kReady = kObjectGiven | kBound;

constexpr int kStep = 10;
// The duration editor takes whole seconds from one second to one day.
constexpr int kEditorMinimumSeconds = 1;
constexpr int kEditorMaximumSeconds = 86400;

NUVUnicodeString SceneMessage(const char* key) {
  return NUVMsgCatalog::BuildMessage("NUVRscScene", key, nullptr, 0, NUVUnicodeString(""), nullptr);
}

}  // namespace

NUVMetaClass* NUVRbaTurntablePlayerCusto::meta_object = nullptr;

NUVMetaClass* NUVRbaTurntablePlayerCusto::MetaObject() {
  if (!meta_object)
    meta_object = fct_RetrieveMetaObject(
        "NUVRbaTurntablePlayerCusto", TypeOfClass_Component, NUVIMavletPlayerCusto::MetaObject(),
        "Rendering_PlayerCusto", "RenderingBase", sizeof(NUVRbaTurntablePlayerCusto));
  return meta_object;
}

NUVMetaClass* NUVRbaTurntablePlayerCusto::GetMetaObject() const {
  return MetaObject();
}

const GUID& NUVRbaTurntablePlayerCusto::ClassId() {
  return MetaObject()->GetClassId();
}

const char* NUVRbaTurntablePlayerCusto::ClassName() {
  return MetaObject()->GetClassName();
}

const char* NUVRbaTurntablePlayerCusto::IsA() const {
  return ClassName();
}

int NUVRbaTurntablePlayerCusto::IsAKindOf(const char* className) const {
  return MetaObject()->IsAKindOf(className);
}

NUVBaseUnknown* NUVRbaTurntablePlayerCusto::CreateItself() {
  return new NUVRbaTurntablePlayerCusto;  // the class allocator answers null, not an exception
}

NUVRbaTurntablePlayerCusto::NUVRbaTurntablePlayerCusto()
    : animator(NUVRbaTurntableAnimator::Instance()) {}

NUVRbaTurntablePlayerCusto::~NUVRbaTurntablePlayerCusto() {
  // One that bound the turn again after a Clear (a third Init clears first) ends it too: the
  // turn would otherwise play on with no component left to stop it.
  if (!cleared || (initFlags & kBound)) NUVRbaTurntablePlayerCusto::Clear();
  // A panel opened after Clear is still held: give it back rather than leak it.
  if (settingsWidget) {
    NUVRbaTurntableWidget* widget = settingsWidget;
    settingsWidget = nullptr;
    widget->playerCusto = nullptr;
    widget->Release();
  }
  // The recorded dialog and any older one still open end with the component.
  for (const NUVBaseUnknown_WR& weak : openedDialogs) {
    NUVBaseUnknown_var alive = weak.Lock();
    if (NUVVidFraDialog* dialog = NUVSysDynamicCast<NUVVidFraDialog>(alive.Get()))
      dialog->RequestDelayedDestruction();
  }
  openedDialogs.clear();
  settingsDialog = nullptr;
  // A panel that outlives this component must not call it any more.
  CutWidgetBackPointers();
  animator = nullptr;
}

void NUVRbaTurntablePlayerCusto::CutWidgetBackPointers() {
  for (const NUVBaseUnknown_WR& weak : openedWidgets) {
    NUVBaseUnknown_var alive = weak.Lock();
    if (NUVRbaTurntableWidget* widget = NUVSysDynamicCast<NUVRbaTurntableWidget>(alive.Get()))
      if (widget->playerCusto == this) widget->playerCusto = nullptr;
  }
  openedWidgets.clear();
}

bool NUVRbaTurntablePlayerCusto::DialogAlive() const {
  return !dialogReference.IsNull();
}

HRESULT NUVRbaTurntablePlayerCusto::Init(NUVBaseUnknown*) {
  if (initFlags == kReady) Clear();
  initFlags |= kObjectGiven;
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::Init(NUVPathElement*) {
  if (initFlags == kReady) Clear();
  if (!animator) return E_FAIL;
  const HRESULT result = animator->Bind();
  if (SUCCEEDED(result)) initFlags |= kBound;
  return result;
}

HRESULT NUVRbaTurntablePlayerCusto::Clear() {
  initFlags = 0;
  cleared = true;
  if (settingsWidget) {
    settingsWidget->Release();
    settingsWidget = nullptr;
  }
  if (animator) return animator->Stop();
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::Play() {
  if (initFlags != kReady || !animator) return E_FAIL;
  animator->SetDirection(true);
  return animator->Start();
}

HRESULT NUVRbaTurntablePlayerCusto::OnPlayBack() {
  if (initFlags != kReady || !animator) return E_FAIL;
  animator->SetDirection(false);
  return animator->Start();
}

HRESULT NUVRbaTurntablePlayerCusto::Pause() {
  if (!animator) return E_FAIL;
  return animator->Pause();
}

HRESULT NUVRbaTurntablePlayerCusto::SetIndex(int index) {
  if (!animator) return E_FAIL;
  animator->Pause();
  animator->SeekPercent(index);
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::GetIndex(int& index) {
  if (!animator) return E_FAIL;
  index = animator->GetPercent();
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::StepForward() {
  if (!animator) return E_FAIL;
  return SetIndex(animator->GetPercent() + kStep);
}

HRESULT NUVRbaTurntablePlayerCusto::StepBackward() {
  if (!animator) return E_FAIL;
  return SetIndex(animator->GetPercent() - kStep);
}

HRESULT NUVRbaTurntablePlayerCusto::OnGoToBegin() {
  if (!animator) return E_FAIL;
  animator->GoToBegin();
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::OnGoToEnd() {
  if (!animator) return E_FAIL;
  animator->GoToEnd(false);
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::OnChangeLoopMode(NUVMavletMaxiPlayerLoopMode& mode) {
  if (!animator) return E_FAIL;
  animator->loopMode = static_cast<int32_t>(mode);
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::OnIncreaseSpeed(float) {
  if (!animator) return E_FAIL;
  const float d = animator->duration - 2.0f;
  if (d < 1.0f)
    animator->SetDuration(1.0f);
  else if (d >= 1.0f)
    animator->SetDuration(d);
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::OnDecreaseSpeed(float) {
  if (!animator) return E_FAIL;
  float d = animator->duration + 2.0f;
  if (d > 60.0f) d = 60.0f;
  if (d <= 60.0f) animator->SetDuration(d);
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::OnEditorChanged(const NUVUnicodeString& text) {
  if (!animator) return E_FAIL;
  int seconds = 0;
  // A text without a number, or a number of seconds the turn cannot take, is refused rather
  // than reported as accepted.
  if (FAILED(text.ConvertToNum(&seconds, "%d"))) return E_FAIL;
  if (seconds < kEditorMinimumSeconds || seconds > kEditorMaximumSeconds) return E_FAIL;
  animator->SetDuration(static_cast<float>(seconds));
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::GetEditorValue(NUVUnicodeString& text) {
  if (!animator) return E_FAIL;
  // Truncation toward zero, saturated so that no duration can overflow the integer.
  text.BuildFromNum(NUVRbaTurntableTruncate(animator->duration), "%d");
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::GetMaxiPlayerStyle(NUVMavletMaxiPlayerStyle& style) {
  style = NUVMavletMaxiPlayerStyle_Full;
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::GetPlayExperience(const NUVBaseUnknown* object,
                                                      NUVPlayExperience& experience) {
  if (!object) return E_FAIL;
  experience.title = SceneMessage("TurntablePanelTitle");
  experience.tooltip = SceneMessage("TurntableTooltip");
  experience.icon = "NUVRbaTurntable_64x64.png";
  experience.secondIcon = experience.icon;
  experience.thirdIcon = experience.icon;
  experience.iconFileName = experience.icon.ConvertToChar();
  return S_OK;
}

HRESULT NUVRbaTurntablePlayerCusto::Execute() {
  return E_NOTIMPL;
}
HRESULT NUVRbaTurntablePlayerCusto::OnPlayList() {
  return E_NOTIMPL;
}
HRESULT NUVRbaTurntablePlayerCusto::OnJumpToTime(float) {
  return E_NOTIMPL;
}
HRESULT NUVRbaTurntablePlayerCusto::GetMaxiPlayerSpeedMode(NUVMavletMaxiPlayerSpeedMode&) {
  return E_NOTIMPL;
}

void NUVRbaTurntablePlayerCusto::SetAnimationParameters(float angle, float seconds, bool clockwise,
                                                        int mode) {
  if (animator) animator->Configure(angle, seconds, clockwise, mode);
}

void NUVRbaTurntablePlayerCusto::WidgetDestroyed() {
  NUVRbaTurntableWidget* recorded = settingsWidget;
  settingsWidget = nullptr;
  settingsDialog = nullptr;
  dialogReference.Reset();
  // The caller is in its destructor, its count spent. A recorded widget that still counts is a
  // newer one, made after Clear while an older panel stayed open, which that panel's end now
  // forgets: its creation reference is ours to give back. Its own end, if this is its last
  // reference, calls here again and finds nothing recorded.
  if (recorded && recorded->GetReferenceCount() > 0) recorded->Release();
}

void NUVRbaTurntablePlayerCusto::CancelCB(NUVCommand*, NUVNotification*, void*) {}

HRESULT NUVRbaTurntablePlayerCusto::OnSimulationOptions() {
  if (!animator) return E_FAIL;
  if (settingsWidget) return S_OK;

  const float a = animator->signedAngle;
  const float d = animator->duration;
  const int32_t m = animator->ambienceLinked;
  const bool clockwise = (a >= 0.0f);
  const float shown = clockwise ? a : a * -1.0f;

  settingsWidget =
      new NUVRbaTurntableWidget(static_cast<double>(shown), static_cast<double>(d), clockwise, m);
  if (!settingsWidget) return E_FAIL;
  // An older panel left open by Clear keeps speaking for this component: it is the one the user
  // sees. Its end forgets and gives back the widget recorded here (WidgetDestroyed).
  std::erase_if(openedWidgets, [](const NUVBaseUnknown_WR& weak) { return weak.IsNull(); });
  openedWidgets.emplace_back(settingsWidget);
  settingsWidget->playerCusto = this;
  settingsWidget->SetCustomStyle("NUVRbaTurntableWidget.sypstyle", "Default", "");

  if (settingsDialog && DialogAlive()) return S_OK;
  settingsDialog = nullptr;
  settingsDialog = new NUVRbaTurntableDialog(nullptr, NUVString("TurntablePanel"));
  if (!settingsDialog) return S_OK;
  dialogReference = settingsDialog;
  std::erase_if(openedDialogs, [](const NUVBaseUnknown_WR& weak) { return weak.IsNull(); });
  openedDialogs.emplace_back(settingsDialog);

  NUVUnicodeString title = SceneMessage("TurntableSettingsPanelTitle");
  if (title.GetLengthInChar() == 0) title = "Turntable settings";
  settingsDialog->SetTitle(title);
  settingsDialog->SetApplicativeWidget(settingsWidget);
  settingsDialog->SetStandardButtons(NUVVidFraDialog::Close);
  settingsDialog->SetEscapeButton(NUVVidFraDialog::Cancel);
  settingsDialog->SetAutoCloseFlag(1);
  settingsDialog->SetCompactFlag(1);
  settingsDialog->SetResizableFlag(0);
  settingsDialog->SetMovableFlag(1);
  settingsDialog->SetVisibleFlag(1);
  return S_OK;
}
