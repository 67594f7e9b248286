#include "NUVRbaTurntableAnimator.h"

#include <climits>
#include <cmath>

#include "NUV3DViewpoint.h"
#include "NUVApplication.h"
#include "NUVCallbackManager.h"
#include "NUVFrmLayout.h"
#include "NUVFrmWindow.h"
#include "NUVIMavletPlayerUI.h"
#include "NUVMavletEnums.h"
#include "NUVRbaTurntableTruncate.h"
#include "NUVSettingRepository.h"
#include "NUVTimes.h"
#include "NUVViewer.h"
#include "NUVVizViewer.h"

namespace {

constexpr const char* kRepositoryName = "RenderingOptionsSettings";
constexpr const char* kAngleKey = "TurntableAngleValue";
constexpr const char* kDurationKey = "TurntableDurationValue";
constexpr const char* kClockwiseKey = "TurntableClockwiseValue";
constexpr const char* kAmbienceKey = "TurntableAmbienceLinked";

constexpr int kTickDelayMs = 34;

NUVSettingRepository* OpenSettings() {
  return NUVSettingRepository::GetRepository(kRepositoryName, 0, 1, nullptr);
}

}  // namespace

NUVRbaTurntableAnimator* NUVRbaTurntableAnimator::Instance() {
  static bool created = false;
  static NUVRbaTurntableAnimator* instance = nullptr;
  if (!created) {
    created = true;
    // The class allocator answers null rather than throwing; a failed creation stays failed.
    instance = new NUVRbaTurntableAnimator;
  }
  return instance;
}

NUVRbaTurntableAnimator::NUVRbaTurntableAnimator() : NUVCommand(nullptr, nullptr) {
  LoadSettings();
}

NUVRbaTurntableAnimator::~NUVRbaTurntableAnimator() {
  Stop();
  frameWindow = nullptr;
  animatedViewpoint = nullptr;
}

void NUVRbaTurntableAnimator::LoadSettings() {
  NUVSettingRepository* repository = OpenSettings();
  if (!repository) {
    signedAngle = kDefaultAngle;
    duration = kDefaultDuration;
    ambienceLinked = 0;
    loopMode = NUVMavletMaxiPlayerLoopMode_Once;
    return;
  }
  // A key that is absent leaves the default in place.
  signedAngle = kDefaultAngle;
  repository->ReadSetting(kAngleKey, &signedAngle, 1);
  ambienceLinked = 0;
  repository->ReadSetting(kAmbienceKey, &ambienceLinked, 1);
  duration = kDefaultDuration;
  repository->ReadSetting(kDurationKey, &duration, 1);
  int clockwise = 0;
  repository->ReadSetting(kClockwiseKey, &clockwise, 1);

  // A damaged value must not reach the camera or a division: take the default instead and
  // leave the file alone (the next save writes the sound value).
  if (!std::isfinite(signedAngle)) signedAngle = kDefaultAngle;
  if (!std::isfinite(duration) || !(duration > 0.0f)) duration = kDefaultDuration;

  loopMode = NUVMavletMaxiPlayerLoopMode_Once;
  // Stored clockwise 1 stands for a negative angle.
  if (clockwise == 1) signedAngle = -signedAngle;
}

void NUVRbaTurntableAnimator::SaveSettings() {
  NUVSettingRepository* repository = OpenSettings();
  if (!repository) return;
  float storedAngle = signedAngle;
  int clockwise = 0;
  if (signedAngle < 0.0f) {
    storedAngle = -signedAngle;
    clockwise = 1;
  }
  repository->WriteSetting(kAngleKey, &storedAngle, 1, 0);
  repository->WriteSetting(kDurationKey, &duration, 1, 0);
  repository->WriteSetting(kClockwiseKey, &clockwise, 1, 0);
  repository->WriteSetting(kAmbienceKey, &ambienceLinked, 1, 0);
  repository->SaveRepository(nullptr);
}

int32_t NUVRbaTurntableAnimator::GetPercent() const {
  return percent;
}

HRESULT NUVRbaTurntableAnimator::Stop() {
  SaveSettings();
  if (!viewer) return E_FAIL;
  ReleaseBinding(viewer);
  viewer = nullptr;
  return S_OK;
}

void NUVRbaTurntableAnimator::ReleaseBinding(NUVViewer* from) {
  if (savedViewpoint) {
    savedViewpoint->Release();
    savedViewpoint = nullptr;
  }
  if (viewerDestroyedCallbackId != 0) {
    RemoveCallback(from, viewerDestroyedCallbackId);
    viewerDestroyedCallbackId = 0;
  }
  if (endAnimationCallbackId != 0) {
    RemoveCallback(from, endAnimationCallbackId);
    endAnimationCallbackId = 0;
  }
  if (NUVApplication* application = NUVApplication::MainApplication())
    application->RemoveTimeOut(kTickDelayMs, this);
  ReleaseMeasurement();
}

void NUVRbaTurntableAnimator::OnViewerDestroyed(const char*, void*, NUVNotification*, void*,
                                                NUVCallbackId) {
  Stop();
}

HRESULT NUVRbaTurntableAnimator::Bind() {
  NUVViewer* previous = viewer;
  // Without a current layout the window of an earlier binding is kept, unless it was closed.
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout()) {
    frameWindow = layout->GetCurrentWindow();
    frameWindowAlive = frameWindow;
  }
  frameWindow = LiveFrameWindow();
  if (frameWindow) viewer = frameWindow->GetViewer();

  // Subscriptions and the clock live on the viewer they were made on: moving to another viewer
  // (or to none) first gives back what the old one holds, so nothing is left observing a viewer
  // the animator no longer watches.
  if (previous && viewer != previous) ReleaseBinding(previous);

  if (!viewer) return E_FAIL;
  NUV3DViewpoint* viewpoint = viewer->GetMain3DViewpoint();
  if (!viewpoint) {
    // A viewer whose destruction is not observed is never kept.
    if (viewerDestroyedCallbackId == 0) viewer = nullptr;
    return E_FAIL;
  }

  const NUVMathVectorf sight = viewpoint->GetFocusDistance() * viewpoint->GetSightDirection();
  target = viewpoint->GetOrigin() + sight;

  const NUVMathVectorf up(viewpoint->GetUpDirection());
  const float cx = up * NUVMathVectorf(1.0f, 0.0f, 0.0f);
  const float cy = up * NUVMathVectorf(0.0f, 1.0f, 0.0f);
  const float cz = up * NUVMathVectorf(0.0f, 0.0f, 1.0f);
  const float sx = cx * cx;
  const float sy = cy * cy;
  const float sz = cz * cz;
  NUVMathVector axisDirection;
  if (sx > sy && sx > sz) {
    axisDirection = NUVMathVector(cx, 0.0, 0.0);
  } else if (sy > sx && sy > sz) {
    axisDirection = NUVMathVector(0.0, cy, 0.0);
  } else {
    // Ties go to Z. An up direction lying in the XY plane with X and Y equal leaves no sign to
    // take: the turn then goes about +Z rather than about a null axis.
    axisDirection = NUVMathVector(0.0, 0.0, cz == 0.0f ? 1.0 : static_cast<double>(cz));
  }
  axisDirection.Normalize();
  axis = NUVMathLine(NUVMathPoint(target), axisDirection);
  pose = NUVRbaTurntablePose(axis);

  if (savedViewpoint) {
    savedViewpoint->Release();
    savedViewpoint = nullptr;
  }
  if (NUV3DViewpoint* current = viewer->GetMain3DViewpoint())
    savedViewpoint = new NUV3DViewpoint(*current);  // null when memory runs out

  currentTime = 0.0f;
  timeOffset = 0.0f;
  runDuration = 0.0f;
  percent = 0;
  endEventCount = 0;
  startCaptured = false;

  if (viewerDestroyedCallbackId == 0)
    viewerDestroyedCallbackId =
        AddCallback(viewer, NUVVizViewer::VIEWER_DESTROYED(),
                    NUVCommandMethodOf(&NUVRbaTurntableAnimator::OnViewerDestroyed), nullptr);
  return S_OK;
}

void NUVRbaTurntableAnimator::CaptureStart(NUV3DViewpoint* viewpoint, float seconds, float time) {
  startOrigin = viewpoint->GetOrigin();
  viewpoint->GetUpDirection().GetValue(startUp);
  startSight = viewpoint->GetSightDirection();
  runDuration = seconds;
  percent = 0;
  startCaptured = true;
  ApplyTime(time);
}

void NUVRbaTurntableAnimator::ApplyTime(float time) {
  if (!viewer || !startCaptured) return;

  currentTime = time;
  if (direction > 0.0f && time > runDuration)
    currentTime = runDuration;
  else if (direction < 0.0f && time < 0.0f)
    currentTime = 0.0f;

  const float angle = NUVRbaTurntablePose::Angle(signedAngle, currentTime, runDuration);

  // A viewer without a camera has nothing to show; the time and the index still follow.
  if (NUV3DViewpoint* viewpoint = viewer->GetMain3DViewpoint()) {
    // Every pose comes from the start pose, so no error builds up from tick to tick.
    const NUVRbaTurntablePose::Camera camera =
        pose.At(static_cast<double>(angle), target, startOrigin, startUp, startSight);

    viewpoint->BeginModification();
    viewpoint->SetOrigin(camera.origin);
    viewpoint->SetSightDirectionAs(camera.sight);
    viewpoint->SetTarget(target);
    viewpoint->SetUpDirection(camera.up);
    viewpoint->EndModification(1);
    // The camera's observers may have ended the viewer, and with it the binding.
    if (viewer) viewer->Redraw();
  }

  float progress = currentTime / runDuration;
  progress = progress * 100.0f;
  const int32_t index = NUVRbaTurntableTruncate(progress);
  if (index == percent) return;
  percent = index;
  ReportIndex(percent);
}

NUVFrmWindow* NUVRbaTurntableAnimator::LiveFrameWindow() const {
  if (!frameWindow || frameWindowAlive.IsNull()) return nullptr;
  return frameWindow;
}

HRESULT NUVRbaTurntableAnimator::ReportState(int32_t state) {
  NUVIMavletPlayerUI_var ui(LiveFrameWindow());
  if (!ui) return E_FAIL;
  return ui->SetPlayerState(state, 0);
}

HRESULT NUVRbaTurntableAnimator::ReportIndex(int32_t index) {
  NUVIMavletPlayerUI_var ui(LiveFrameWindow());
  if (!ui) return E_FAIL;
  return ui->SetPlayerIndex(index, 0);
}

void NUVRbaTurntableAnimator::RestoreSavedViewpoint() {
  if (!savedViewpoint || !viewer) return;
  if (NUV3DViewpoint* viewpoint = viewer->GetMain3DViewpoint()) *viewpoint = *savedViewpoint;
}

void NUVRbaTurntableAnimator::DropClock() {
  if (NUVApplication* application = NUVApplication::MainApplication())
    application->RemoveTimeOut(kTickDelayMs, this);
  if (endAnimationCallbackId != 0) {
    RemoveCallback(viewer, endAnimationCallbackId);
    endAnimationCallbackId = 0;
  }
  ReleaseMeasurement();
}

void NUVRbaTurntableAnimator::ReleaseMeasurement() {
  if (timerId == -1) return;
  NUVReleaseTimes(timerId);
  timerId = -1;
}

HRESULT NUVRbaTurntableAnimator::Start() {
  // Unbound there is no viewer to turn nor to observe: refuse rather than report a run that
  // cannot tick.
  if (!viewer) return E_FAIL;

  if (endAnimationCallbackId == 0)
    endAnimationCallbackId =
        AddCallback(viewer, NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(),
                    NUVCommandMethodOf(&NUVRbaTurntableAnimator::OnViewpointAnimationEnd), nullptr);
  if (NUVApplication* application = NUVApplication::MainApplication())
    application->AddTimeOut(kTickDelayMs, this, this, &NUVRbaTurntableAnimator::OnTick, nullptr);
  RestoreSavedViewpoint();
  // The camera's observers may have ended the viewer: nothing is left to play (Stop dropped
  // what was just made), and no measurement is started for it.
  if (!viewer) return E_FAIL;

  if (!animatedViewpoint) {
    // The very first run is begun by the end handler, through the viewer's own event.
    if (SUCCEEDED(ReportState(MavletAnimState_Paused))) ReportIndex(0);
    if (viewer) {
      if (NUVCallbackManager* manager = viewer->GetCallbackManager())
        manager->DispatchCallbacks(NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(), nullptr,
                                   nullptr);
    }
  } else {
    ReleaseMeasurement();
    timerId = NUVResetTimes(-1);
    // Playing backward from the beginning starts at the end.
    if (direction < 0.0f && currentTime == 0.0f) currentTime = runDuration;
    endEventCount = 1;
    timeOffset = currentTime;
    if (viewer) {
      animatedViewpoint = viewer->GetMain3DViewpoint();
      if (animatedViewpoint) CaptureStart(animatedViewpoint, duration, currentTime);
    }
  }
  // A viewer ended inside the end event's dispatch or the camera update leaves no run: the
  // player is not told that one plays.
  if (!viewer) return E_FAIL;
  return ReportState(direction > 0.0f ? MavletAnimState_PlayingForward
                                      : MavletAnimState_PlayingBackward);
}

HRESULT NUVRbaTurntableAnimator::Pause() {
  DropClock();
  return ReportState(MavletAnimState_Paused);
}

HRESULT NUVRbaTurntableAnimator::GoToBegin() {
  DropClock();
  currentTime = 0.0f;
  percent = 0;
  RestoreSavedViewpoint();
  HRESULT result = ReportIndex(0);
  if (SUCCEEDED(result)) result = ReportState(MavletAnimState_Paused);
  endEventCount = 0;
  return result;
}

HRESULT NUVRbaTurntableAnimator::GoToEnd(bool silent) {
  DropClock();
  ApplyTime(runDuration);
  // Time 0 with index 100 holds the end: forward plays again, backward starts from the end.
  currentTime = 0.0f;
  percent = 100;
  HRESULT result = ReportIndex(100);
  if (SUCCEEDED(result) && !silent) result = ReportState(MavletAnimState_Paused);
  endEventCount = 0;
  return result;
}

void NUVRbaTurntableAnimator::SetDirection(bool forward) {
  direction = forward ? 1.0f : -1.0f;
}

void NUVRbaTurntableAnimator::SetDuration(float seconds) {
  // Every caller (speed buttons, duration editor, settings panel) ends here: a duration that is
  // not a positive number would divide the turn by zero or poison it, so it is ignored.
  if (!std::isfinite(seconds) || !(seconds > 0.0f)) return;
  float time = currentTime * seconds;
  time = time / duration;
  float shift = time - currentTime;
  timeOffset = shift + timeOffset;
  runDuration = seconds;
  duration = seconds;
  currentTime = time;
}

void NUVRbaTurntableAnimator::SeekPercent(int32_t index) {
  int32_t clamped = index;
  if (clamped > 100) clamped = 100;
  if (clamped < 0) clamped = 0;
  float time = static_cast<float>(clamped);
  time = time / 100.0f;
  time = time * runDuration;
  ApplyTime(time);
}

void NUVRbaTurntableAnimator::Configure(float angle, float seconds, bool clockwise, int32_t mode) {
  // A non-finite angle would turn the camera into nowhere: the present angle is kept.
  if (std::isfinite(angle)) signedAngle = clockwise ? angle : -angle;
  ambienceLinked = mode;
  SetDuration(seconds);
  GoToBegin();
  SetDirection(true);
  Start();
}

void NUVRbaTurntableAnimator::OnTick(NUVCommand* command, int, void*) {
  NUVRbaTurntableAnimator* self = static_cast<NUVRbaTurntableAnimator*>(command);
  if (!self || !self->viewer) return;
  unsigned int first = 0;
  unsigned int elapsedMs = 0;
  // A dropped clock (no measurement) ends the chain here.
  if (NUVGetTimes(self->timerId, first, elapsedMs) != 0) return;

  const double elapsedExact = static_cast<double>(elapsedMs);
  float time = static_cast<float>(elapsedExact);
  time = time * self->direction;
  time = time / 1000.0f;
  time = time + self->timeOffset;
  self->ApplyTime(time);

  if ((self->currentTime >= self->runDuration || self->currentTime <= 0.0f) && self->viewer) {
    if (NUVCallbackManager* manager = self->viewer->GetCallbackManager())
      manager->DispatchCallbacks(NUVVizViewer::VIEWER_END_VIEWPOINT_ANIMATION(), nullptr, nullptr);
  }
  // Re-armed whatever the end handler did: a chain it dropped ends at the next measurement read.
  if (NUVApplication* application = NUVApplication::MainApplication())
    application->AddTimeOut(kTickDelayMs, self, self, &NUVRbaTurntableAnimator::OnTick, nullptr);
}

void NUVRbaTurntableAnimator::OnViewpointAnimationEnd(const char*, void*, NUVNotification*, void*,
                                                      NUVCallbackId) {
  if (!viewer) return;
  ReleaseMeasurement();
  timerId = NUVResetTimes(-1);
  // Saturates: an unknown loop mode at the backward end meets an end at every tick.
  if (endEventCount < INT32_MAX) endEventCount = endEventCount + 1;
  timeOffset = 0.0f;
  if (endEventCount == 1) {
    animatedViewpoint = viewer->GetMain3DViewpoint();
    if (animatedViewpoint) CaptureStart(animatedViewpoint, duration, 0.0f);
  }

  if (direction > 0.0f && currentTime >= runDuration) {
    switch (loopMode) {
      case NUVMavletMaxiPlayerLoopMode_Once:
        GoToEnd(false);
        break;
      case NUVMavletMaxiPlayerLoopMode_Loop:
        currentTime = 0.0f;
        percent = 0;
        endEventCount = 0;
        ReportIndex(0);
        Start();
        break;
      case NUVMavletMaxiPlayerLoopMode_BackAndForth:
        GoToEnd(true);
        direction = -1.0f;
        currentTime = runDuration;
        Start();
        break;
      default:
        // Unknown modes leave the clock as restarted above.
        break;
    }
    return;
  }
  if (direction < 0.0f && currentTime <= 0.0f) {
    switch (loopMode) {
      case NUVMavletMaxiPlayerLoopMode_Once:
        GoToBegin();
        break;
      case NUVMavletMaxiPlayerLoopMode_Loop:
        currentTime = runDuration;
        percent = 100;
        endEventCount = 0;
        ReportIndex(100);
        Start();
        break;
      case NUVMavletMaxiPlayerLoopMode_BackAndForth:
        currentTime = 0.0f;
        percent = 0;
        endEventCount = 0;
        direction = 1.0f;
        Start();
        break;
      default:
        break;
    }
    return;
  }
  // Not at an end (another party raised the event): the run goes on from time 0.
  if (NUVApplication* application = NUVApplication::MainApplication())
    application->AddTimeOut(kTickDelayMs, this, this, &NUVRbaTurntableAnimator::OnTick, nullptr);
}
