/*
 * Gives each module test its own surroundings: the platform is reset first, then a settings
 * directory, a scene and the player customisation are made on it, and teardown undoes these in
 * reverse.
 */
#include "ModuleFixture.h"

#include "HostPlatform/testing/NUVTestSettings.h"
#include "SharedAnimator.h"

void ModuleTest::SetUp() {
  nuvtest::ResetPlatform();
  ASSERT_TRUE(settingsDir_.Make("nuv-module")) << settingsDir_.Error();
  nuvtest::SetSettingsDirectory(settingsDir_.Path());
  nuvtest::ForgetRepositories();
  scene_ = std::make_unique<nuvtest::TestScene>();
  // The animator outlives every test's scene: forget the window of an earlier one too.
  nuvtestsupport::ResetSharedAnimator().frameWindow = nullptr;
  custo_ = new NUVRbaTurntablePlayerCusto;
  ASSERT_NE(custo_, nullptr);
}

void ModuleTest::TearDown() {
  // gtest calls TearDown even when a fatal assertion ended SetUp early, so custo_ may still be
  // null here.
  if (custo_) custo_->Release();
  NUVApplicationHost::RunIdle();
  scene_.reset();
  nuvtest::ForgetRepositories();
  nuvtest::SetSettingsDirectory("");
  settingsDir_.Remove();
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
