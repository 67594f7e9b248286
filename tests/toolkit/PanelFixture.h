#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "../support/SharedAnimator.h"
#include "HostPlatform/testing/NUVTestChecks.h"
#include "HostPlatform/testing/NUVTestSettings.h"
#include "NUVRbaTurntableAnimator.h"
#include "ToolkitFixture.h"

// The toolkit fixture with a settings directory of the test's own and the process-wide
// animator brought back to its defaults (it outlives every test, as in the host), for tests
// of the module's settings panel.
class PanelTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    char pattern[] = "/tmp/nuv-panel-XXXXXX";
    settingsDir_ = mkdtemp(pattern);
    nuvtest::SetSettingsDirectory(settingsDir_);
    nuvtest::ForgetRepositories();
    nuvtestsupport::ResetSharedAnimator().frameWindow = nullptr;
  }
  void TearDown() override {
    ToolkitTest::TearDown();
    nuvtest::ForgetRepositories();
    nuvtest::SetSettingsDirectory("");
    std::filesystem::remove_all(settingsDir_);
  }
  static NUVRbaTurntableAnimator& Animator() { return *NUVRbaTurntableAnimator::Instance(); }

 private:
  std::string settingsDir_;
};
