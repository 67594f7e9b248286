#pragma once

#include "NUVIMavletPlayerCusto.h"

// Base of player customisation components: answers every operation of NUVIMavletPlayerCusto,
// so that a component overrides only what it provides. Operations that only a component can
// carry out answer E_NOTIMPL; the others answer the player's usual defaults (see each one).
class NUV_HOST_API NUVAdapterIMavletPlayerCusto : public NUVIMavletPlayerCusto {
 public:
  NUVAdapterIMavletPlayerCusto() = default;
  ~NUVAdapterIMavletPlayerCusto() override = default;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;

  HRESULT Init(NUVPathElement* path) override;                           // E_NOTIMPL
  HRESULT Init(NUVBaseUnknown* object) override;                         // E_NOTIMPL
  HRESULT Clear() override;                                              // E_NOTIMPL
  HRESULT Play() override;                                               // E_NOTIMPL
  HRESULT GetPlayMode(MavletPlayMode& mode) override;                    // MavletPlayMode_Animation
  HRESULT Execute() override;                                            // E_NOTIMPL
  HRESULT Pause() override;                                              // E_NOTIMPL
  HRESULT SetIndex(int index) override;                                  // E_NOTIMPL
  HRESULT GetIndex(int& index) override;                                 // E_NOTIMPL
  HRESULT StepForward() override;                                        // E_NOTIMPL
  HRESULT StepBackward() override;                                       // E_NOTIMPL
  HRESULT ForceAnimationState(MavletAnimState& state) override;          // S_FALSE: forces nothing
  HRESULT OnGoToBegin() override;                                        // E_NOTIMPL
  HRESULT OnPlayBack() override;                                         // E_NOTIMPL
  HRESULT OnGoToEnd() override;                                          // E_NOTIMPL
  HRESULT OnChangeLoopMode(NUVMavletMaxiPlayerLoopMode& mode) override;  // E_NOTIMPL
  HRESULT OnJumpToTime(float seconds) override;                          // E_NOTIMPL
  HRESULT OnSimulationOptions() override;                                // E_NOTIMPL
  HRESULT OnPlayList() override;                                         // E_NOTIMPL
  HRESULT OnIncreaseSpeed(float factor) override;                        // E_NOTIMPL
  // The stepped forms pass on to the float forms, so a component that provides only those
  // answers every speed control.
  HRESULT OnIncreaseSpeed(int steps) override;
  HRESULT OnDecreaseSpeed(float factor) override;  // E_NOTIMPL
  HRESULT OnDecreaseSpeed(int steps) override;
  HRESULT OnEditorChanged(const NUVUnicodeString& text) override;               // E_NOTIMPL
  HRESULT GetEditorValue(NUVUnicodeString& text) override;                      // E_NOTIMPL
  HRESULT GetMaxiPlayerSpeedMode(NUVMavletMaxiPlayerSpeedMode& mode) override;  // E_NOTIMPL
  // Step 1, at most 4 steps either way.
  HRESULT GetSpeedStepAndBoundaries(int& step, int& boundary) override;
  HRESULT GetMaxiPlayerSpeedStepAndBoundaries(int& step, int& boundary) override;
  HRESULT GetMaxiPlayerStyle(NUVMavletMaxiPlayerStyle& style) override;  // E_NOTIMPL
  // 1 to 86400 seconds, unit "s".
  HRESULT GetMaxiPlayerMinMaxUnit(int& minimum, int& maximum, NUVUnicodeString& unit) override;
  HRESULT GetPlayerVisibility(unsigned char& visible) override;  // 1: shown
  HRESULT GetPlayExperience(const NUVBaseUnknown* object,
                            NUVPlayExperience& experience) override;       // E_NOTIMPL
  HRESULT GetDefaultLoopMode(NUVMavletMaxiPlayerLoopMode& mode) override;  // once

  static constexpr int kSpeedStep = 1;
  static constexpr int kSpeedBoundary = 4;
  static constexpr int kMinimumSeconds = 1;
  static constexpr int kMaximumSeconds = 86400;
};
