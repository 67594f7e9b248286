/*
 * Gives each engine test its own platform, settings directory and scene, and keeps the list of
 * animators that still have to be released. An animator enters the list when it is made and leaves
 * it when its lifetime is ended early; the rest are released at the end of the test. Stored values
 * go to a repository in memory and reach the disk with a save, after which dropping the repository
 * makes the next reader open the file.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "NUVCallbackManager.h"
#include "NUVSettingRepository.h"
#include "NUVVizViewer.h"

namespace engine {

void EngineTest::SetUp() {
  nuvtest::ResetPlatform();
  // A failure here ends SetUp before there is a scene; TearDown still runs and copes with a null
  // scene_ and an empty list.
  ASSERT_TRUE(settingsDir_.Make("engine_tests")) << settingsDir_.Error();
  nuvtest::ForgetRepositories();
  nuvtest::SetSettingsDirectory(settingsDir_.Path());
  scene_ = std::make_unique<nuvtest::TestScene>();
}

void EngineTest::TearDown() {
  // Comes first because releasing an animator detaches it from the viewer and saves its settings,
  // which needs the scene and the directory.
  for (NUVRbaTurntableAnimator* animator : animators_) animator->Release();
  animators_.clear();
  scene_.reset();
  nuvtest::ForgetRepositories();
  nuvtest::SetSettingsDirectory("");
  settingsDir_.Remove();
  nuvtest::ResetPlatform();
}

NUVRbaTurntableAnimator& EngineTest::NewAnimator() {
  nuvtest::ForgetRepositories();
  NUVRbaTurntableAnimator* animator = new NUVRbaTurntableAnimator;
  // A reference cannot stand for null, so a failed allocation becomes an exception.
  if (!animator) throw std::bad_alloc();
  animators_.push_back(animator);
  return *animator;
}

void EngineTest::EndLifetime(NUVRbaTurntableAnimator& animator) {
  auto found = std::find(animators_.begin(), animators_.end(), &animator);
  ASSERT_NE(found, animators_.end());
  // Erased before the release, or TearDown would release it again.
  animators_.erase(found);
  animator.Release();
}

NUVRbaTurntableAnimator& EngineTest::Running(bool forward) {
  NUVRbaTurntableAnimator& animator = NewAnimator();
  EXPECT_EQ(animator.Bind(), S_OK);
  animator.SetDirection(true);
  animator.Start();
  if (!forward) {
    animator.SetDirection(false);
    animator.Start();
  }
  ClearReports();
  return animator;
}

int EngineTest::ViewerSubscriptions(const char* eventName) const {
  NUVVizViewer* viewer = scene_->Viewer();
  if (!viewer || !viewer->GetCallbackManager()) return 0;
  return viewer->GetCallbackManager()->CountCallbacks(eventName);
}

bool EngineTest::TimeOutPending(const NUVRbaTurntableAnimator& animator) {
  // The delay is part of a time-out's key, so 34 has to equal the delay the animator arms with.
  return NUVApplicationHost::HasTimeOut(34, &animator);
}

bool EngineTest::ClockRunning(const NUVRbaTurntableAnimator& animator) {
  return TimeOutPending(animator) && animator.endAnimationCallbackId != 0 && animator.timerId != -1;
}

bool EngineTest::ClockIdle(const NUVRbaTurntableAnimator& animator) {
  // Not the opposite of ClockRunning: after a Stop without application the time-out is pending but
  // timerId is -1, and both answer false.
  return !TimeOutPending(animator) && animator.endAnimationCallbackId == 0 &&
         animator.timerId == -1;
}

namespace {
NUVSettingRepository* Settings() {
  NUVSettingRepository* repository =
      NUVSettingRepository::GetRepository("RenderingOptionsSettings", 0, 1, nullptr);
  // A failure is recorded but does not end the test, so callers have to check for null.
  EXPECT_NE(repository, nullptr);
  return repository;
}
}  // namespace

void EngineTest::StoreFloat(const char* key, float value) {
  if (NUVSettingRepository* repository = Settings()) repository->WriteSetting(key, &value, 1, 0);
}

void EngineTest::StoreInt(const char* key, int value) {
  if (NUVSettingRepository* repository = Settings()) repository->WriteSetting(key, &value, 1, 0);
}

void EngineTest::SaveStoredAndForget() {
  if (NUVSettingRepository* repository = Settings()) {
    EXPECT_EQ(repository->SaveRepository(nullptr), S_OK);
  }
  nuvtest::ForgetRepositories();
}

std::map<std::string, std::string> EngineTest::SettingsFiles() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(settingsDir_.Path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    files[entry.path().string()] = content.str();
  }
  return files;
}

}  // namespace engine
