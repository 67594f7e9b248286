#pragma once

#include <cstdint>
#include <vector>

#include "NUVAdapterIMavletPlayerCusto.h"
#include "NUVBaseUnknown_WR.h"
#include "NUVRbaTurntableExport.h"

class NUVCommand;
class NUVNotification;
class NUVMetaClass;
class NUVRbaTurntableAnimator;
class NUVRbaTurntableDialog;
class NUVRbaTurntableWidget;

// The component through which the host's player drives the turntable. It gates playing on its
// two initialisations, applies the rules of the speed buttons and of the duration editor,
// describes the experience, owns the settings panel it opens, and passes everything else to
// the process-wide animator.
class ExportedByNUVRbaTurntable NUVRbaTurntablePlayerCusto : public NUVAdapterIMavletPlayerCusto {
 public:
  NUVRbaTurntablePlayerCusto();
  ~NUVRbaTurntablePlayerCusto() override;

  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  HRESULT Init(NUVPathElement* path) override;
  HRESULT Init(NUVBaseUnknown* object) override;
  HRESULT Clear() override;
  HRESULT Play() override;
  HRESULT Execute() override;
  HRESULT Pause() override;
  HRESULT SetIndex(int index) override;
  HRESULT GetIndex(int& index) override;
  HRESULT StepForward() override;
  HRESULT StepBackward() override;
  HRESULT OnGoToBegin() override;
  HRESULT OnPlayBack() override;
  HRESULT OnGoToEnd() override;
  HRESULT OnChangeLoopMode(NUVMavletMaxiPlayerLoopMode& mode) override;
  HRESULT OnJumpToTime(float seconds) override;
  HRESULT OnSimulationOptions() override;
  HRESULT OnPlayList() override;
  HRESULT OnIncreaseSpeed(float factor) override;
  HRESULT OnDecreaseSpeed(float factor) override;
  HRESULT OnEditorChanged(const NUVUnicodeString& text) override;
  HRESULT GetEditorValue(NUVUnicodeString& text) override;
  HRESULT GetMaxiPlayerSpeedMode(NUVMavletMaxiPlayerSpeedMode& mode) override;
  HRESULT GetMaxiPlayerStyle(NUVMavletMaxiPlayerStyle& style) override;
  HRESULT GetPlayExperience(const NUVBaseUnknown* object, NUVPlayExperience& experience) override;

  // The speed operations of the interface with a step count stay the adapter's.
  using NUVAdapterIMavletPlayerCusto::OnDecreaseSpeed;
  using NUVAdapterIMavletPlayerCusto::OnIncreaseSpeed;

  // For the settings widget.
  void SetAnimationParameters(float angle, float seconds, bool clockwise, int mode);
  void WidgetDestroyed();
  void CancelCB(NUVCommand* command, NUVNotification* notification, void* data);

  static NUVMetaClass* MetaObject();
  static const GUID& ClassId();
  static const char* ClassName();
  static NUVBaseUnknown* CreateItself();

  static NUVMetaClass* meta_object;

 private:
  uint16_t initFlags = 0;
  bool cleared = false;
  NUVRbaTurntableWidget* settingsWidget = nullptr;
  NUVRbaTurntableDialog* settingsDialog = nullptr;
  NUVRbaTurntableAnimator* animator = nullptr;

  // Every widget this component opened that may still live, held weakly: their back-pointer to
  // this component is cut when it goes away, so that no call reaches a destroyed component.
  std::vector<NUVBaseUnknown_WR> openedWidgets;
  // The recorded dialog, held weakly: the toolkit takes an auto-closing dialog down on its own.
  NUVBaseUnknown_WR dialogReference;
  // Every dialog this component opened that may still be open, held weakly: the end of a widget
  // opened after Clear makes the component forget the older panel's dialog, which must still go
  // when the component ends.
  std::vector<NUVBaseUnknown_WR> openedDialogs;

  // Not part of the component's exports.
  __attribute__((visibility("hidden"))) void CutWidgetBackPointers();
  __attribute__((visibility("hidden"))) bool DialogAlive() const;
};
