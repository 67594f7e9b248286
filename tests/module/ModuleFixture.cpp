#include "ModuleFixture.h"

#include <stdlib.h>

#include <filesystem>

#include "HostPlatform/testing/NUVTestSettings.h"

void ModuleTest::SetUp() {
  nuvtest::ResetPlatform();
  char pattern[] = "/tmp/nuv-module-XXXXXX";
  settingsDir_ = mkdtemp(pattern);
  nuvtest::SetSettingsDirectory(settingsDir_);
  nuvtest::ForgetRepositories();
  scene_ = std::make_unique<nuvtest::TestScene>();
  NUVRbaTurntableAnimator& a = *NUVRbaTurntableAnimator::Instance();
  a.Stop();
  // The animator outlives every test's scene: forget the window of an earlier one.
  a.frameWindow = nullptr;
  a.signedAngle = 360.0f;
  a.duration = 10.0f;
  a.ambienceLinked = 0;
  a.direction = 1.0f;
  a.loopMode = 1;
  a.currentTime = a.timeOffset = a.runDuration = 0.0f;
  a.percent = 0;
  custo_ = new NUVRbaTurntablePlayerCusto;
  ASSERT_NE(custo_, nullptr);
}

void ModuleTest::TearDown() {
  if (custo_) custo_->Release();
  NUVApplicationHost::RunIdle();
  scene_.reset();
  nuvtest::ForgetRepositories();
  nuvtest::SetSettingsDirectory("");
  std::filesystem::remove_all(settingsDir_);
}

HRESULT ModuleTest::InitObject() {
  return custo_->Init(static_cast<NUVBaseUnknown*>(scene_->Window()));
}

HRESULT ModuleTest::InitPath() {
  NUVPathElement* path = new NUVPathElement;
  path->AddChild(scene_->Window());
  const HRESULT result = custo_->Init(path);
  path->Release();
  return result;
}

void ModuleTest::Ready() {
  ASSERT_EQ(InitObject(), S_OK);
  ASSERT_EQ(InitPath(), S_OK);
}
