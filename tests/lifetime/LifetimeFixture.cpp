/*
 * Gives each lifetime test a freshly reset platform, keeps track of the components and scenes it
 * creates, and checks that nothing outlives them. A test makes a component, binds it with Ready,
 * then drives simulated time with Ticks and deferred work with Idle. Each component is held as a
 * raw pointer beside a weak reference, so one that has ended can be recognised without touching
 * it. ExpectStopped and ExpectPlaying judge the shared animator both by its fields and by what the
 * scenes received.
 */
#include "LifetimeFixture.h"

#include <algorithm>
#include <new>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/runtime/NUVDictionary.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/testing/NUVTestSettings.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVCallbackManager.h"
#include "NUVPathElement.h"
#include "NUVSettingRepository.h"
#include "NUVSysDynamicCast.h"
#include "SharedAnimator.h"

namespace lifetime {

namespace {

// Compares origin and up direction exactly; sight direction and focus distance play no part.
bool SameCamera(const nuvtest::Camera& a, const nuvtest::Camera& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.origin.z == b.origin.z &&
         a.up.x == b.up.x && a.up.y == b.up.y && a.up.z == b.up.z;
}

}  // namespace

void LifetimeTest::SetUp() {
  nuvtest::ResetPlatform();
  ASSERT_TRUE(settingsDir_.Make("lifetime_tests")) << settingsDir_.Error();
  nuvtest::ForgetRepositories();
  nuvtest::SetSettingsDirectory(settingsDir_.Path());
  NUVMsgCatalogHost::SetResourceDirectories({NUV_TEST_RESOURCE_DIR});
  NUVMsgCatalogHost::SetLanguage("en");
  NUVMsgCatalogHost::ClearCache();
  widgetsAtStart_ = NUVToolkitAccess::LiveWidgets();

  // The animator of earlier tests keeps the window it last reported to, whose scene is gone,
  // exactly as a host's animator outlives the windows the user closes.
  nuvtestsupport::ResetSharedAnimator();
  nuvtest::ForgetRepositories();
  NewScene();
}

void LifetimeTest::TearDown() {
  // Components go first, while their scenes still exist, so they can let go of a live viewer. One
  // whose weak reference is null has already ended and must not be released again.
  for (Held& held : components_)
    if (!held.weak.IsNull()) held.component->Release();
  components_.clear();
  Idle();
  // Time-outs left by the last ticks end at their first call.
  nuvtest::Advance(10 * kTickMs);
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0) << "time-outs left armed";
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0) << "measurements left";
  // Checked before the scenes end, so a binding left behind is not hidden by the viewer's own
  // destruction.
  EXPECT_EQ(Animator().viewer, nullptr) << "the animator is still bound";
  while (!scenes_.empty()) EndScene();
  Idle();
  EXPECT_TRUE(NUVToolkitAccess::OpenWindows().empty()) << "windows left open";
  EXPECT_EQ(NUVToolkitAccess::LiveWidgets(), widgetsAtStart_) << "widgets left alive";
  NUVMsgCatalogHost::SetResourceDirectories({});
  NUVMsgCatalogHost::SetLanguage("");
  NUVMsgCatalogHost::ClearCache();
  nuvtest::ForgetRepositories();
  nuvtest::SetSettingsDirectory("");
  settingsDir_.Remove();
  nuvtest::ResetPlatform();
}

NUVRbaTurntablePlayerCusto* LifetimeTest::NewComponent() {
  NUVBaseUnknown* made = NUVDictionary::CreateComponent("Rendering_PlayerCusto");
  auto* component = NUVSysDynamicCast<NUVRbaTurntablePlayerCusto>(made);
  if (!component) {
    if (made) made->Release();
    ADD_FAILURE() << "Rendering_PlayerCusto: the registered factory made no player customisation";
    return nullptr;
  }
  components_.push_back(Held{component, NUVBaseUnknown_WR(component)});
  return component;
}

void LifetimeTest::Release(NUVRbaTurntablePlayerCusto* component) {
  auto found = std::find_if(components_.begin(), components_.end(),
                            [&](const Held& held) { return held.component == component; });
  ASSERT_NE(found, components_.end()) << "not a component of this test";
  ASSERT_FALSE(found->weak.IsNull()) << "the component has already ended";
  // Taken off the list before the release, so TearDown cannot release it a second time.
  components_.erase(found);
  component->Release();
}

// Compares addresses and reads the weak reference, so a freed component is not touched. One
// already passed to Release has left the list and gives false.
bool LifetimeTest::Alive(const NUVRbaTurntablePlayerCusto* component) const {
  for (const Held& held : components_)
    if (held.component == component) return !held.weak.IsNull();
  return false;
}

HRESULT LifetimeTest::InitObject(NUVRbaTurntablePlayerCusto& component) {
  return component.Init(static_cast<NUVBaseUnknown*>(Scene().Window()));
}

HRESULT LifetimeTest::InitPath(NUVRbaTurntablePlayerCusto& component) {
  NUVPathElement* path = new NUVPathElement;
  if (!path) throw std::bad_alloc();
  path->AddChild(Scene().Window());
  const HRESULT result = component.Init(path);
  path->Release();
  return result;
}

// The object goes first, then the path. A failed assertion returns from this method only, so the
// caller carries on.
void LifetimeTest::Ready(NUVRbaTurntablePlayerCusto& component) {
  ASSERT_EQ(InitObject(component), S_OK);
  ASSERT_EQ(InitPath(component), S_OK);
}

// Scenes are held by pointer, so the returned reference stays valid when the vector grows; it ends
// when EndScene removes that scene.
nuvtest::TestScene& LifetimeTest::NewScene() {
  scenes_.push_back(std::make_unique<nuvtest::TestScene>());
  return *scenes_.back();
}

void LifetimeTest::EndScene() {
  if (scenes_.empty()) return;
  scenes_.pop_back();
  // Another scene's layout becomes current again, as the host's next window would.
  if (!scenes_.empty()) scenes_.back()->SetLayoutCurrent(true);
}

// The count must not be negative, since the cast would turn it into a huge span.
void LifetimeTest::Ticks(int ticks) {
  nuvtest::Advance(kTickMs * static_cast<uint64_t>(ticks));
}

void LifetimeTest::Idle() {
  NUVApplicationHost::RunIdle();
}

// Works in two steps: the animator must hold no viewer, callback, timer or saved viewpoint, and
// then 2000 ms of simulated time must change nothing in the remaining scenes. It advances the
// clock itself, so time-outs due in that span run. With no scene left, only the animator and clock
// checks apply.
void LifetimeTest::ExpectStopped() {
  const NUVRbaTurntableAnimator& a = Animator();
  EXPECT_EQ(a.viewer, nullptr);
  EXPECT_EQ(a.endAnimationCallbackId, 0);
  EXPECT_EQ(a.viewerDestroyedCallbackId, 0);
  EXPECT_EQ(a.timerId, -1);
  EXPECT_EQ(a.savedViewpoint, nullptr);
  EXPECT_EQ(NUVApplicationHost::LiveMeasurements(), 0);
  EXPECT_EQ(ViewerSubscriptions(), 0);

  std::vector<size_t> reports;
  std::vector<nuvtest::Camera> cameras;
  std::vector<int> redraws;
  for (const auto& scene : scenes_) {
    reports.push_back(scene->Player().Reports().size());
    cameras.push_back(scene->GetCamera());
    redraws.push_back(scene->Redraws());
  }
  nuvtest::Advance(2000);
  EXPECT_EQ(NUVApplicationHost::PendingTimeOuts(), 0);
  for (size_t i = 0; i < scenes_.size(); ++i) {
    SCOPED_TRACE("scene " + std::to_string(i));
    EXPECT_EQ(scenes_[i]->Player().Reports().size(), reports[i]) << scenes_[i]->Player().Text();
    EXPECT_TRUE(SameCamera(scenes_[i]->GetCamera(), cameras[i]));
    EXPECT_EQ(scenes_[i]->Redraws(), redraws[i]);
  }
}

// Moves time on by three ticks, so the turn being checked is further along afterwards. The current
// scene must have a viewer.
void LifetimeTest::ExpectPlaying() {
  const NUVRbaTurntableAnimator& a = Animator();
  ASSERT_NE(Scene().Viewer(), nullptr);
  EXPECT_EQ(a.viewer, Scene().Viewer());
  EXPECT_TRUE(NUVApplicationHost::HasTimeOut(static_cast<int>(kTickMs), &a));
  const nuvtest::Camera before = Scene().GetCamera();
  const int redraws = Scene().Redraws();
  Ticks(3);
  EXPECT_FALSE(SameCamera(Scene().GetCamera(), before));
  EXPECT_GT(Scene().Redraws(), redraws);
}

// If the repository cannot be opened, the test is marked failed and the default values are
// returned.
StoredSettings LifetimeTest::ReadStored() const {
  // Read as the next process would: from the file.
  nuvtest::ForgetRepositories();
  StoredSettings stored;
  NUVSettingRepository* repository =
      NUVSettingRepository::GetRepository("RenderingOptionsSettings", 0, 1, nullptr);
  if (!repository) {
    ADD_FAILURE() << "RenderingOptionsSettings: cannot open the repository";
    return stored;
  }
  repository->ReadSetting("TurntableAngleValue", &stored.angle, 1);
  repository->ReadSetting("TurntableDurationValue", &stored.duration, 1);
  repository->ReadSetting("TurntableClockwiseValue", &stored.clockwise, 1);
  repository->ReadSetting("TurntableAmbienceLinked", &stored.ambience, 1);
  nuvtest::ForgetRepositories();
  return stored;
}

// Scenes whose viewer is gone add nothing. ExpectStopped wants 0, so a test's own subscriber has
// to unsubscribe from a live viewer before that check.
int LifetimeTest::ViewerSubscriptions() const {
  int count = 0;
  for (const auto& scene : scenes_)
    if (NUVVizViewer* viewer = scene->Viewer())
      if (NUVCallbackManager* manager = viewer->GetCallbackManager())
        count += manager->CountCallbacks(nullptr);
  return count;
}

// Takes the last entry of the open dialogs, or null when none is open.
NUVVidFraDialog* LifetimeTest::Panel() {
  const std::vector<NUVVidFraDialog*> dialogs = NUVToolkitAccess::OpenDialogs();
  return dialogs.empty() ? nullptr : dialogs.back();
}

}  // namespace lifetime
