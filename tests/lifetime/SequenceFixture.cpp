/*
 * Runs a test's string of words as a host's actions and checks. Each word goes through one
 * dispatcher, which sorts it by shape: a one-letter name after a colon acts on a component, an
 * equals sign compares a number, and a bare word drives the open panel, the clock or a check of
 * the turn. The letter map keeps raw pointers even after a release, so a lookup must pass the
 * liveness check before a component is used.
 */
#include "SequenceFixture.h"

#include <sstream>

#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVVidFraDialog.h"

namespace lifetime {

void SequenceTest::Run(const std::string& steps) {
  std::istringstream words(steps);
  for (std::string step; words >> step;) {
    SCOPED_TRACE(step);
    Step(step);
    // A fatal assertion returns only from Step, so without this check the later words would run on
    // a broken state. Plain EXPECT failures let the sequence go on.
    if (HasFatalFailure()) return;
  }
}

NUVRbaTurntablePlayerCusto* SequenceTest::Named(char name) {
  const auto found = components_.find(name);
  if (found == components_.end() || !Alive(found->second)) {
    ADD_FAILURE() << "no live component " << name;
    return nullptr;
  }
  return found->second;
}

void SequenceTest::Step(const std::string& step) {
  const std::size_t colon = step.find(':');
  const std::size_t equals = step.find('=');
  // Exactly one character must follow the colon: in "play:A" the colon is at 4 and the size is 6.
  // A longer name such as "play:AB" falls through to the unknown-step failure.
  if (colon != std::string::npos && colon + 2 == step.size()) {
    const std::string verb = step.substr(0, colon);
    const char name = step[colon + 1];
    if (verb == "new") {
      // Testing contains first keeps operator[] from inserting a null entry. A released letter may
      // be made again.
      ASSERT_FALSE(components_.contains(name) && Alive(components_[name])) << "already made";
      NUVRbaTurntablePlayerCusto* made = NewComponent();
      ASSERT_NE(made, nullptr);
      components_[name] = made;
      return;
    }
    NUVRbaTurntablePlayerCusto* component = Named(name);
    // Named records only a non-fatal failure; this makes it fatal, so Run stops.
    ASSERT_NE(component, nullptr);
    if (verb == "ready") {
      Ready(*component);
    } else if (verb == "play") {
      EXPECT_EQ(component->Play(), S_OK);
    } else if (verb == "refused") {
      EXPECT_EQ(component->Play(), E_FAIL);
    } else if (verb == "pause") {
      EXPECT_EQ(component->Pause(), S_OK);
    } else if (verb == "open") {
      EXPECT_EQ(component->OnSimulationOptions(), S_OK);
    } else if (verb == "clear") {
      component->Clear();
    } else if (verb == "release") {
      Release(component);
    } else {
      FAIL() << "unknown step";
    }
    return;
  }
  if (equals != std::string::npos) {
    const std::string what = step.substr(0, equals);
    const float value = std::stof(step.substr(equals + 1));
    if (what == "dialogs")
      EXPECT_EQ(NUVToolkitAccess::OpenDialogs().size(), static_cast<std::size_t>(value));
    else if (what == "stored")
      EXPECT_EQ(ReadStored().angle, value);
    else if (what == "angle")
      EXPECT_EQ(Animator().signedAngle, value);
    else
      FAIL() << "unknown step";
    return;
  }
  if (step == "set" || step == "validate" || step == "cancel" || step == "frame" ||
      step == "escape") {
    NUVVidFraDialog* panel = Panel();
    ASSERT_NE(panel, nullptr) << "no panel is open";
    NUVVidWidget* content = NUVToolkitAccess::GetContent(panel);
    ASSERT_NE(content, nullptr);
    NUVToolkitResult result;
    if (step == "set") {
      result = NUVToolkitAccess::SetProperty(content, "Angle", 90);
      // Skipped when the angle was refused, so that its error is the one reported below.
      if (result.ok) result = NUVToolkitAccess::SetProperty(content, "Duration", 2);
    } else if (step == "validate" || step == "cancel") {
      result = NUVToolkitAccess::RaiseEvent(
          content, step == "validate" ? "ValidateTurnTable" : "CancelTurnTable");
    } else {
      result = NUVToolkitAccess::CloseWindow(panel, step == "frame"
                                                        ? NUVToolkitAccess::CloseReason::Frame
                                                        : NUVToolkitAccess::CloseReason::Escape);
    }
    EXPECT_TRUE(result.ok) << result.error;
  } else if (step == "idle") {
    Idle();
  } else if (step == "ticks") {
    Ticks(5);
  } else if (step == "stopped") {
    ExpectStopped();
  } else if (step == "playing") {
    ExpectPlaying();
  } else {
    FAIL() << "unknown step";
  }
}

}  // namespace lifetime
