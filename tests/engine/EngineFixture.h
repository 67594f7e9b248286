#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/testing/NUVTestScene.h"
#include "HostPlatform/testing/NUVTestSettings.h"
#include "NUVCommand.h"
#include "NUVNotification.h"
#include "NUVRbaTurntableAnimator.h"
#include "TempDir.h"

namespace engine {

// One step of the turntable's clock, in milliseconds.
constexpr uint64_t kTickMs = 34;

inline void AdvanceTicks(int ticks) {
  nuvtest::Advance(kTickMs * static_cast<uint64_t>(ticks));
}

// A subscriber that counts the events it receives and runs an optional action in each.
class EventProbe : public NUVCommand {
 public:
  NUVCallbackId Subscribe(NUVCommand* publisher, const char* eventName) {
    return AddCallback(publisher, eventName, NUVCommandMethodOf(&EventProbe::OnEvent), nullptr);
  }
  void OnEvent(const char*, void*, NUVNotification*, void*, NUVCallbackId) {
    ++calls;
    if (action) action();
  }
  int calls = 0;
  std::function<void()> action;
};

// A fresh platform on the virtual clock, a settings directory of the test's own, one scene
// with the default camera and a recording player, and animators with fresh lifetimes.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new animator, reading the settings directory as a new process would. It is released at
  // the end of the test (before the scene goes) unless EndLifetime ends it first.
  NUVRbaTurntableAnimator& NewAnimator();
  void EndLifetime(NUVRbaTurntableAnimator& animator);

  nuvtest::TestScene& Scene() { return *scene_; }
  std::string Reports() const { return scene_->Player().Text(); }
  void ClearReports() { scene_->Player().Clear(); }

  // Bound and started (the animator's first start, forward) at the present time; backward
  // then starts again from the end. Reports are cleared.
  NUVRbaTurntableAnimator& Running(bool forward = true);

  // Subscriptions to the scene viewer's events (all of them when null).
  int ViewerSubscriptions(const char* eventName = nullptr) const;
  static bool TimeOutPending(const NUVRbaTurntableAnimator& animator);
  // Time-out, end subscription and measurement all held / all dropped.
  static bool ClockRunning(const NUVRbaTurntableAnimator& animator);
  static bool ClockIdle(const NUVRbaTurntableAnimator& animator);

  // Settings as another process would have saved them.
  void StoreFloat(const char* key, float value);
  void StoreInt(const char* key, int value);
  void SaveStoredAndForget();
  // Every file of the settings directory with its content.
  std::map<std::string, std::string> SettingsFiles() const;

  nuvtestsupport::TempDir settingsDir_;
  std::unique_ptr<nuvtest::TestScene> scene_;
  std::vector<NUVRbaTurntableAnimator*> animators_;
};

}  // namespace engine
