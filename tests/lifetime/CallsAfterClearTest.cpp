// Every operation of the component after Clear, then again after a second Clear: nothing may
// reach the viewer or the run that Clear let go, nothing may start a clock, and each answers
// as an unbound turntable does. Once with the window of the ended run still there, once after
// the host closed it (the turntable must not report to a window that is gone).
#include <functional>
#include <string>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "LifetimeFixture.h"
#include "NUVMavletEnums.h"
#include "NUVPlayExperience.h"
#include "NUVUnicodeString.h"

namespace lifetime {
namespace {

using Operation = std::function<HRESULT(NUVRbaTurntablePlayerCusto&)>;

// An out-value outside what the operation promises.
const HRESULT kWrongOutValue = static_cast<HRESULT>(0x8000FFFF);

// Binding again (Init with a path) is the only way back; with the window closed there is no
// current window to bind.
enum class After { Unbound, BoundAgain };

const struct ClearCase {
  const char* name;
  Operation call;
  HRESULT windowKept;    // answer while the window of the ended run is still there
  HRESULT windowClosed;  // answer once the host closed it
  After after;
} clearCases[] = {
    {"Play", [](auto& c) { return c.Play(); }, E_FAIL, E_FAIL, After::Unbound},
    {"OnPlayBack", [](auto& c) { return c.OnPlayBack(); }, E_FAIL, E_FAIL, After::Unbound},
    // The reports of these go to the window the turntable last knew, while it is there.
    {"Pause", [](auto& c) { return c.Pause(); }, S_OK, E_FAIL, After::Unbound},
    {"SetIndex", [](auto& c) { return c.SetIndex(50); }, S_OK, S_OK, After::Unbound},
    {"StepForward", [](auto& c) { return c.StepForward(); }, S_OK, S_OK, After::Unbound},
    {"StepBackward", [](auto& c) { return c.StepBackward(); }, S_OK, S_OK, After::Unbound},
    {"OnGoToBegin", [](auto& c) { return c.OnGoToBegin(); }, S_OK, S_OK, After::Unbound},
    {"OnGoToEnd", [](auto& c) { return c.OnGoToEnd(); }, S_OK, S_OK, After::Unbound},
    {"GetIndex",
     [](auto& c) {
       int index = -1;
       const HRESULT status = c.GetIndex(index);
       return index >= 0 && index <= 100 ? status : kWrongOutValue;
     },
     S_OK, S_OK, After::Unbound},
    {"OnChangeLoopMode",
     [](auto& c) {
       NUVMavletMaxiPlayerLoopMode mode = NUVMavletMaxiPlayerLoopMode_BackAndForth;
       return c.OnChangeLoopMode(mode);
     },
     S_OK, S_OK, After::Unbound},
    {"OnIncreaseSpeed", [](auto& c) { return c.OnIncreaseSpeed(1.f); }, S_OK, S_OK, After::Unbound},
    {"OnDecreaseSpeed", [](auto& c) { return c.OnDecreaseSpeed(1.f); }, S_OK, S_OK, After::Unbound},
    {"OnIncreaseSpeedSteps", [](auto& c) { return c.OnIncreaseSpeed(2); }, S_OK, S_OK,
     After::Unbound},
    {"OnDecreaseSpeedSteps", [](auto& c) { return c.OnDecreaseSpeed(2); }, S_OK, S_OK,
     After::Unbound},
    {"OnEditorChanged", [](auto& c) { return c.OnEditorChanged(NUVUnicodeString("5")); }, S_OK,
     S_OK, After::Unbound},
    {"GetEditorValue",
     [](auto& c) {
       NUVUnicodeString text;
       return c.GetEditorValue(text);
     },
     S_OK, S_OK, After::Unbound},
    {"GetMaxiPlayerStyle",
     [](auto& c) {
       NUVMavletMaxiPlayerStyle style = NUVMavletMaxiPlayerStyle_Simple;
       return c.GetMaxiPlayerStyle(style);
     },
     S_OK, S_OK, After::Unbound},
    {"GetPlayExperience",
     [](auto& c) {
       NUVPlayExperience experience;
       return c.GetPlayExperience(&c, experience);
     },
     S_OK, S_OK, After::Unbound},
    {"OnSimulationOptions", [](auto& c) { return c.OnSimulationOptions(); }, S_OK, S_OK,
     After::Unbound},
    {"Execute", [](auto& c) { return c.Execute(); }, E_NOTIMPL, E_NOTIMPL, After::Unbound},
    {"OnPlayList", [](auto& c) { return c.OnPlayList(); }, E_NOTIMPL, E_NOTIMPL, After::Unbound},
    {"OnJumpToTime", [](auto& c) { return c.OnJumpToTime(2.f); }, E_NOTIMPL, E_NOTIMPL,
     After::Unbound},
    {"GetMaxiPlayerSpeedMode",
     [](auto& c) {
       NUVMavletMaxiPlayerSpeedMode mode = NUVMavletMaxiPlayerSpeedMode_None;
       return c.GetMaxiPlayerSpeedMode(mode);
     },
     E_NOTIMPL, E_NOTIMPL, After::Unbound},
    {"GetPlayMode",
     [](auto& c) {
       MavletPlayMode mode = MavletPlayMode_Execution;
       return c.GetPlayMode(mode);
     },
     S_OK, S_OK, After::Unbound},
    {"ForceAnimationState",
     [](auto& c) {
       MavletAnimState state = MavletAnimState_Paused;
       return c.ForceAnimationState(state);
     },
     S_FALSE, S_FALSE, After::Unbound},
    {"GetDefaultLoopMode",
     [](auto& c) {
       NUVMavletMaxiPlayerLoopMode mode = NUVMavletMaxiPlayerLoopMode_Loop;
       return c.GetDefaultLoopMode(mode);
     },
     S_OK, S_OK, After::Unbound},
    // The settings panel's validation, as the widget passes it on.
    {"SetAnimationParameters",
     [](auto& c) {
       c.SetAnimationParameters(90.f, 4.f, true, 1);
       return S_OK;
     },
     S_OK, S_OK, After::Unbound},
    {"WidgetDestroyed",
     [](auto& c) {
       c.WidgetDestroyed();
       return S_OK;
     },
     S_OK, S_OK, After::Unbound},
    {"CancelCB",
     [](auto& c) {
       c.CancelCB(nullptr, nullptr, nullptr);
       return S_OK;
     },
     S_OK, S_OK, After::Unbound},
    {"InitObject", [](auto& c) { return c.Init(static_cast<NUVBaseUnknown*>(nullptr)); }, S_OK,
     S_OK, After::Unbound},
    {"InitPath", [](auto& c) { return c.Init(static_cast<NUVPathElement*>(nullptr)); }, S_OK,
     E_FAIL, After::BoundAgain},
};

class CallsAfterClearTest
    : public LifetimeTest,
      public ::testing::WithParamInterface<std::tuple<ClearCase, bool /* window closed */>> {};

TEST_P(CallsAfterClearTest, AnswerAsUnboundAndStartNothing) {
  const ClearCase& c = std::get<0>(GetParam());
  const bool windowClosed = std::get<1>(GetParam());
  NUVRbaTurntablePlayerCusto* component = NewComponent();
  ASSERT_NE(component, nullptr);
  Ready(*component);
  ASSERT_EQ(component->Play(), S_OK);
  ASSERT_EQ(component->OnSimulationOptions(), S_OK);
  Ticks(10);

  ASSERT_EQ(component->Clear(), S_OK);
  if (windowClosed) {
    // The host closes the window of the ended run; no window is current any more.
    EndScene();
  }
  const bool bindsAgain = c.after == After::BoundAgain && !windowClosed;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("after Clear number " + std::to_string(round));
    EXPECT_EQ(c.call(*component), windowClosed ? c.windowClosed : c.windowKept);
    Idle();
    if (bindsAgain) {
      // Bound to the window again, with the clock idle until the next Play.
      EXPECT_EQ(Animator().viewer, Scene().Viewer());
      EXPECT_EQ(Animator().timerId, -1);
      EXPECT_EQ(Animator().endAnimationCallbackId, 0);
      Ticks(3);
      EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
    } else {
      ExpectStopped();
    }
    // The second Clear finds the turntable unbound, unless the call bound it again.
    EXPECT_EQ(component->Clear(), bindsAgain ? S_OK : E_FAIL);
    ExpectStopped();
  }
  Release(component);
  Idle();
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Operations, CallsAfterClearTest,
                         ::testing::Combine(::testing::ValuesIn(clearCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WindowClosed" : "WindowKept");
                         });

}  // namespace
}  // namespace lifetime
