#pragma once

#include "HostPlatform/testing/NUVTestChecks.h"
#include "HostPlatform/testing/NUVTestSettings.h"
#include "NUVRbaTurntableAnimator.h"
#include "SharedAnimator.h"
#include "TempDir.h"
#include "ToolkitFixture.h"

// The toolkit fixture with a settings directory of the test's own and the process-wide
// animator brought back to its defaults (it outlives every test, as in the host), for tests
// of the module's settings panel.
class PanelTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(settingsDir_.Make("nuv-panel")) << settingsDir_.Error();
    nuvtest::SetSettingsDirectory(settingsDir_.Path());
    nuvtest::ForgetRepositories();
    nuvtestsupport::ResetSharedAnimator().frameWindow = nullptr;
  }
  void TearDown() override {
    ToolkitTest::TearDown();
    nuvtest::ForgetRepositories();
    nuvtest::SetSettingsDirectory("");
    settingsDir_.Remove();
  }
  static NUVRbaTurntableAnimator& Animator() { return *NUVRbaTurntableAnimator::Instance(); }

 private:
  nuvtestsupport::TempDir settingsDir_;
};
