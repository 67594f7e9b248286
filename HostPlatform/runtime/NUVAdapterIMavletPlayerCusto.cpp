/*
 * Supplies the default behaviour of a player customisation. Commands and notifications answer
 * E_NOTIMPL, while the play mode, speed step, time range, visibility and loop mode have ready
 * values returned with S_OK. A few methods only forward: the int forms of the speed changes go to
 * the float forms, and the maxi player's speed query goes to the general one.
 */
#include "NUVAdapterIMavletPlayerCusto.h"

#include "NUVMetaClass.h"
#include "NUVUnicodeString.h"

// Registered once and kept in the static; the interface's meta class becomes the parent, so
// IsAKindOf also accepts the interface's name.
NUVMetaClass* NUVAdapterIMavletPlayerCusto::MetaObject() {
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("NUVAdapterIMavletPlayerCusto", TypeOfClass_Implementation,
                             NUVIMavletPlayerCusto::MetaObject(), "NUVNull", "System",
                             sizeof(NUVAdapterIMavletPlayerCusto));
  return meta;
}

NUVMetaClass* NUVAdapterIMavletPlayerCusto::GetMetaObject() const {
  return MetaObject();
}

// The overload follows the static type of the argument: a NUVPathElement pointer comes here, a
// plain NUVBaseUnknown pointer goes to the next one, even if it points to a path element.
HRESULT NUVAdapterIMavletPlayerCusto::Init(NUVPathElement*) {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::Init(NUVBaseUnknown*) {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::Clear() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::Play() {
  return E_NOTIMPL;
}

HRESULT NUVAdapterIMavletPlayerCusto::GetPlayMode(MavletPlayMode& mode) {
  mode = MavletPlayMode_Animation;
  return S_OK;
}

HRESULT NUVAdapterIMavletPlayerCusto::Execute() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::Pause() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::SetIndex(int) {
  return E_NOTIMPL;
}
// The index is left unwritten, so a caller must look at the result before reading it.
HRESULT NUVAdapterIMavletPlayerCusto::GetIndex(int&) {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::StepForward() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::StepBackward() {
  return E_NOTIMPL;
}

// S_FALSE is a success code: a SUCCEEDED test passes although the state has not been touched.
// Callers that need to know whether a state was forced must compare with S_OK.
HRESULT NUVAdapterIMavletPlayerCusto::ForceAnimationState(MavletAnimState&) {
  return S_FALSE;
}

HRESULT NUVAdapterIMavletPlayerCusto::OnGoToBegin() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::OnPlayBack() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::OnGoToEnd() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::OnChangeLoopMode(NUVMavletMaxiPlayerLoopMode&) {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::OnJumpToTime(float) {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::OnSimulationOptions() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::OnPlayList() {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::OnIncreaseSpeed(float) {
  return E_NOTIMPL;
}

// The cast selects the float overload, so 3 steps arrive as 3.0f. Without it the call would choose
// this same int overload and recurse without end.
HRESULT NUVAdapterIMavletPlayerCusto::OnIncreaseSpeed(int steps) {
  return OnIncreaseSpeed(static_cast<float>(steps));
}

HRESULT NUVAdapterIMavletPlayerCusto::OnDecreaseSpeed(float) {
  return E_NOTIMPL;
}

// As for the increase, the cast leads to the float overload and keeps this one from calling
// itself.
HRESULT NUVAdapterIMavletPlayerCusto::OnDecreaseSpeed(int steps) {
  return OnDecreaseSpeed(static_cast<float>(steps));
}

HRESULT NUVAdapterIMavletPlayerCusto::OnEditorChanged(const NUVUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::GetEditorValue(NUVUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT NUVAdapterIMavletPlayerCusto::GetMaxiPlayerSpeedMode(NUVMavletMaxiPlayerSpeedMode&) {
  return E_NOTIMPL;
}

HRESULT NUVAdapterIMavletPlayerCusto::GetSpeedStepAndBoundaries(int& step, int& boundary) {
  step = kSpeedStep;
  boundary = kSpeedBoundary;
  return S_OK;
}

// Forwarding keeps the two speed queries on the same pair of values, so a change is made in one
// place.
HRESULT NUVAdapterIMavletPlayerCusto::GetMaxiPlayerSpeedStepAndBoundaries(int& step,
                                                                          int& boundary) {
  return GetSpeedStepAndBoundaries(step, boundary);
}

HRESULT NUVAdapterIMavletPlayerCusto::GetMaxiPlayerStyle(NUVMavletMaxiPlayerStyle&) {
  return E_NOTIMPL;
}

// The bounds are whole numbers counted in the returned unit, seconds; a change of unit has to
// change both constants with it.
HRESULT NUVAdapterIMavletPlayerCusto::GetMaxiPlayerMinMaxUnit(int& minimum, int& maximum,
                                                              NUVUnicodeString& unit) {
  minimum = kMinimumSeconds;
  maximum = kMaximumSeconds;
  unit = "s";
  return S_OK;
}

HRESULT NUVAdapterIMavletPlayerCusto::GetPlayerVisibility(unsigned char& visible) {
  visible = 1;
  return S_OK;
}

HRESULT NUVAdapterIMavletPlayerCusto::GetPlayExperience(const NUVBaseUnknown*, NUVPlayExperience&) {
  return E_NOTIMPL;
}

// Playback runs once unless another mode is chosen, and S_OK tells the caller that the mode was
// written.
HRESULT NUVAdapterIMavletPlayerCusto::GetDefaultLoopMode(NUVMavletMaxiPlayerLoopMode& mode) {
  mode = NUVMavletMaxiPlayerLoopMode_Once;
  return S_OK;
}
