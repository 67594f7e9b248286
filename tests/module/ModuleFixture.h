#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/testing/NUVTestScene.h"
#include "NUVPathElement.h"
#include "NUVRbaTurntableAnimator.h"
#include "NUVRbaTurntablePlayerCusto.h"
#include "TempDir.h"

// A fresh platform on the virtual clock with a settings directory of the test's own and one
// scene, and a player customisation on the process-wide animator, brought back to a known
// state (the animator outlives every test, like in the host).
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  NUVRbaTurntableAnimator& Animator() { return *NUVRbaTurntableAnimator::Instance(); }
  NUVRbaTurntablePlayerCusto& Custo() { return *custo_; }
  nuvtest::TestScene& Scene() { return *scene_; }
  std::string Reports() const { return scene_->Player().Text(); }
  void ClearReports() { scene_->Player().Clear(); }

  // Both initialisations made.
  void Ready();
  HRESULT InitPath();
  HRESULT InitObject();

 private:
  nuvtestsupport::TempDir settingsDir_;
  std::unique_ptr<nuvtest::TestScene> scene_;
  NUVRbaTurntablePlayerCusto* custo_ = nullptr;
};
