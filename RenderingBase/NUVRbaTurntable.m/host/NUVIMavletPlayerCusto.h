#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMavletEnums.h"

class NUVMetaClass;
class NUVPathElement;
class NUVUnicodeString;
struct NUVPlayExperience;

extern NUV_HOST_API const IID IID_NUVIMavletPlayerCusto;

// The player customisation of an experience: the host's player initialises it and forwards the
// player bar's buttons to it. Every operation returns a status: S_OK, E_FAIL when refused,
// E_NOTIMPL when the component does not provide it. The order of the declarations is the
// order of dispatch and must not change.
//
// A host's player makes the component through its factory, makes both Init calls (the one with
// a path while the window to animate is current) before Play or OnPlayBack, and ends with Clear.
class NUV_HOST_API NUVIMavletPlayerCusto : public NUVBaseUnknown {
 public:
  static NUVMetaClass* MetaObject();

  // The path of the object to play on (the view's window), then the object of the experience;
  // the player makes both calls, in either order, before playing.
  virtual HRESULT Init(NUVPathElement* path) = 0;
  virtual HRESULT Init(NUVBaseUnknown* object) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Play() = 0;
  virtual HRESULT GetPlayMode(MavletPlayMode& mode) = 0;
  virtual HRESULT Execute() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT SetIndex(int index) = 0;  // progress 0 to 100
  virtual HRESULT GetIndex(int& index) = 0;
  virtual HRESULT StepForward() = 0;
  virtual HRESULT StepBackward() = 0;
  // S_OK with the state the component wants the player to show; S_FALSE leaves it as it is.
  virtual HRESULT ForceAnimationState(MavletAnimState& state) = 0;
  virtual HRESULT OnGoToBegin() = 0;
  virtual HRESULT OnPlayBack() = 0;
  virtual HRESULT OnGoToEnd() = 0;
  virtual HRESULT OnChangeLoopMode(NUVMavletMaxiPlayerLoopMode& mode) = 0;
  virtual HRESULT OnJumpToTime(float seconds) = 0;
  virtual HRESULT OnSimulationOptions() = 0;
  virtual HRESULT OnPlayList() = 0;
  virtual HRESULT OnIncreaseSpeed(float factor) = 0;
  virtual HRESULT OnIncreaseSpeed(int steps) = 0;
  virtual HRESULT OnDecreaseSpeed(float factor) = 0;
  virtual HRESULT OnDecreaseSpeed(int steps) = 0;
  // The duration editor: the text the user entered, and the text to show.
  virtual HRESULT OnEditorChanged(const NUVUnicodeString& text) = 0;
  virtual HRESULT GetEditorValue(NUVUnicodeString& text) = 0;
  virtual HRESULT GetMaxiPlayerSpeedMode(NUVMavletMaxiPlayerSpeedMode& mode) = 0;
  // The step of the speed controls and the number of steps allowed either way.
  virtual HRESULT GetSpeedStepAndBoundaries(int& step, int& boundary) = 0;
  virtual HRESULT GetMaxiPlayerSpeedStepAndBoundaries(int& step, int& boundary) = 0;
  virtual HRESULT GetMaxiPlayerStyle(NUVMavletMaxiPlayerStyle& style) = 0;
  // The range the duration editor accepts and the unit it shows.
  virtual HRESULT GetMaxiPlayerMinMaxUnit(int& minimum, int& maximum, NUVUnicodeString& unit) = 0;
  virtual HRESULT GetPlayerVisibility(unsigned char& visible) = 0;
  virtual HRESULT GetPlayExperience(const NUVBaseUnknown* object,
                                    NUVPlayExperience& experience) = 0;
  virtual HRESULT GetDefaultLoopMode(NUVMavletMaxiPlayerLoopMode& mode) = 0;

 protected:
  NUVBaseUnknown* FindInterface(const IID& iid) override;
};

typedef NUVHandle<NUVIMavletPlayerCusto, IID_NUVIMavletPlayerCusto> NUVIMavletPlayerCusto_var;
