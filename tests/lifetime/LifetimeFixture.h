#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/testing/NUVTestScene.h"
#include "NUVBaseUnknown_WR.h"
#include "NUVRbaTurntableAnimator.h"
#include "NUVRbaTurntablePlayerCusto.h"
#include "TempDir.h"

class NUVVidFraDialog;

namespace lifetime {

// One step of the turntable's clock, in milliseconds.
constexpr uint64_t kTickMs = 34;

// What a new process would read from the settings repository.
struct StoredSettings {
  float angle = -1.f;
  float duration = -1.f;
  int clockwise = -1;
  int ambience = -1;
};

// The whole stack as the host runs it: components made by the factory that the module
// registered, on the platform's layouts, windows, viewers, time-outs, elapsed-time measurements,
// settings repository and widget toolkit, with the virtual clock. Each test has a settings
// directory of its own; the process-wide animator outlives every test, as it outlives every
// component in the host, and is brought back to its defaults first.
class LifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static NUVRbaTurntableAnimator& Animator() { return *NUVRbaTurntableAnimator::Instance(); }

  // A component from the factory registered under "Rendering_PlayerCusto", holding the one
  // reference the host holds; released at the end of the test unless Release ended it first.
  NUVRbaTurntablePlayerCusto* NewComponent();
  void Release(NUVRbaTurntablePlayerCusto* component);
  bool Alive(const NUVRbaTurntablePlayerCusto* component) const;

  // The host's two Init calls on the window of the newest scene.
  HRESULT InitObject(NUVRbaTurntablePlayerCusto& component);
  HRESULT InitPath(NUVRbaTurntablePlayerCusto& component);
  void Ready(NUVRbaTurntablePlayerCusto& component);

  // The newest scene; NewScene makes a layout with a window and its viewer current.
  nuvtest::TestScene& Scene() { return *scenes_.back(); }
  nuvtest::TestScene& NewScene();
  // Ends the newest scene: its layout, window, viewer and player display go.
  void EndScene();
  bool HasScene() const { return !scenes_.empty(); }

  // Lets `ticks` steps of the clock pass (idle work runs after each call-back).
  static void Ticks(int ticks);
  static void Idle();

  // The turntable is stopped for good: unbound, no subscription on any viewer, no measurement,
  // and after two seconds no time-out left, no report to any player and no camera moved.
  void ExpectStopped();
  // The turn plays on the newest scene: the next ticks move its camera and report.
  void ExpectPlaying();

  StoredSettings ReadStored() const;

  // Subscriptions on the viewer of every live scene.
  int ViewerSubscriptions() const;
  // The settings panel opened last that is still open, or null.
  static NUVVidFraDialog* Panel();

 private:
  struct Held {
    NUVRbaTurntablePlayerCusto* component;
    NUVBaseUnknown_WR weak;
  };

  nuvtestsupport::TempDir settingsDir_;
  std::vector<std::unique_ptr<nuvtest::TestScene>> scenes_;
  std::vector<Held> components_;
  int widgetsAtStart_ = 0;
};

}  // namespace lifetime
