#pragma once

#include <cstdint>

#include "NUVBaseUnknown_WR.h"
#include "NUVCommand.h"
#include "NUVMath.h"
#include "NUVMavletEnums.h"
#include "NUVRbaTurntablePose.h"
#include "NUVStatus.h"

class NUVViewer;
class NUV3DViewpoint;
class NUVFrmWindow;
class NUVNotification;

// The turntable engine: one animator per process keeps the settings of the turn, the state of
// the current run, the binding to the current viewer and the geometry of the turn. It orbits the
// viewer's main camera around the point it looked at when bound, on a chain of 34 ms time-outs,
// and tells the player of the bound frame window what it does.
//
// Everything runs on the host's user-interface thread. The members are public because the
// player customisation, the settings panel and the tests read them; the player customisation
// writes `loopMode` directly.
class NUVRbaTurntableAnimator : public NUVCommand {
 public:
  // The process-wide animator, created on the first call; null when that creation failed
  // (never retried).
  static NUVRbaTurntableAnimator* Instance();

  // A fresh animator with the stored settings. The module itself uses Instance only.
  NUVRbaTurntableAnimator();
  ~NUVRbaTurntableAnimator() override;

  NUVRbaTurntableAnimator(const NUVRbaTurntableAnimator&) = delete;
  NUVRbaTurntableAnimator& operator=(const NUVRbaTurntableAnimator&) = delete;

  // Lifetime and settings.
  int32_t GetPercent() const;
  HRESULT Stop();
  void OnViewerDestroyed(const char* eventName, void* publisherData, NUVNotification* notification,
                         void* subscriberData, NUVCallbackId id);

  // Geometry.
  HRESULT Bind();
  void CaptureStart(NUV3DViewpoint* viewpoint, float seconds, float time);
  void ApplyTime(float time);

  // Playback clock.
  HRESULT Start();
  HRESULT Pause();
  HRESULT GoToBegin();
  HRESULT GoToEnd(bool silent);
  void SetDirection(bool forward);
  void SetDuration(float seconds);
  void SeekPercent(int32_t index);
  void Configure(float angle, float seconds, bool clockwise, int32_t mode);
  static void OnTick(NUVCommand* command, int value, void* data);
  void OnViewpointAnimationEnd(const char* eventName, void* publisherData,
                               NUVNotification* notification, void* subscriberData,
                               NUVCallbackId id);

  // The settings a new process starts with, where none were saved.
  static constexpr float kDefaultAngle = 360.0f;
  static constexpr float kDefaultDuration = 10.0f;

  float signedAngle = kDefaultAngle;  // degrees; the sign is the sense of the turn
  float duration = kDefaultDuration;  // seconds one run takes
  int32_t ambienceLinked = 0;         // rotation mode of the settings panel, kept and persisted
  float direction = 1.0f;             // +1 forward, -1 backward
  float currentTime = 0.0f;           // seconds last given to the camera
  float timeOffset = 0.0f;            // seconds added to the signed elapsed time of the clock
  float runDuration = 0.0f;           // duration in force for the current run
  int32_t percent = 0;                // progress index last computed or set, 0 to 100
  int32_t endEventCount = 0;          // end events handled since the run was started or rewound
  // A NUVMavletMaxiPlayerLoopMode, or any integer the player hands on; never persisted.
  int32_t loopMode = NUVMavletMaxiPlayerLoopMode_Once;
  NUVViewer* viewer = nullptr;                  // bound viewer, not owned; null while unbound
  NUV3DViewpoint* animatedViewpoint = nullptr;  // camera of the last capture, not owned
  // Window asked for the player at each report, not owned.
  NUVFrmWindow* frameWindow = nullptr;
  NUV3DViewpoint* savedViewpoint = nullptr;  // owned copy of the camera taken by Bind
  NUVCallbackId endAnimationCallbackId = 0;
  NUVCallbackId viewerDestroyedCallbackId = 0;
  NUVMathPointf target;  // centre of the turn
  NUVMathLine axis;      // axis of the turn, through target
  NUVMathPointf startOrigin;
  NUVMathDirection startUp{1.0, 0.0, 0.0};
  int32_t timerId = -1;  // elapsed-time measurement of the running clock; -1 when none

 private:
  // A start pose belongs to the binding it was captured in: from Bind until the first capture
  // of that binding the camera is left alone, so a pose of an earlier binding never turns and a
  // run length still 0 never divides the camera.
  bool startCaptured = false;
  // Sight at the start of the run, for a camera that stands on its own target.
  NUVMathDirectionf startSight;
  // The pose arithmetic about `axis`, made again whenever Bind fixes the axis.
  NUVRbaTurntablePose pose{axis};
  // Whether the window Bind found still lives: the host may close it at any time, and a closed
  // window neither takes reports nor gives a viewer.
  NUVBaseUnknown_WR frameWindowAlive;

  // `frameWindow` while it lives, else null.
  NUVFrmWindow* LiveFrameWindow() const;

  HRESULT ReportState(int32_t state);
  HRESULT ReportIndex(int32_t index);
  // Drops the time-out, the end subscription and the measurement (the running clock).
  void DropClock();
  // Gives back the elapsed-time measurement, if one is held.
  void ReleaseMeasurement();
  // Gives back everything held on `from`: the saved camera, both subscriptions and the clock.
  void ReleaseBinding(NUVViewer* from);
  void RestoreSavedViewpoint();
  void SaveSettings();
  void LoadSettings();
};
