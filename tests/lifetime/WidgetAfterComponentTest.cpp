// The settings panel's widget ends after its component, while the turn plays: the host
// releases (or clears and releases) the component before or after the user validates, cancels
// or closes the panel, and idle work ends what is left. A panel that outlives its component
// passes nothing on; what was validated before the release is what the release saves.
#include "SequenceFixture.h"

namespace lifetime {
namespace {

const struct WidgetCase {
  const char* name;
  const char* steps;  // after: the component plays, its panel is open with angle 90, 2 s
} widgetCases[] = {
    {"ReleaseThenValidate", "release:A validate idle dialogs=0 stopped stored=360"},
    {"ReleaseThenCancel", "release:A cancel idle dialogs=0 stopped stored=360"},
    {"ReleaseThenFrame", "release:A frame idle dialogs=0 stopped stored=360"},
    {"ReleaseThenEscape", "release:A escape idle dialogs=0 stopped stored=360"},
    {"ValidateThenRelease", "validate release:A idle dialogs=0 stopped stored=90"},
    {"ValidateIdleThenRelease",
     "validate idle dialogs=0 angle=90 playing release:A idle stopped stored=90"},
    {"CancelThenRelease", "cancel release:A idle dialogs=0 stopped stored=360"},
    {"FrameThenRelease", "frame release:A idle dialogs=0 stopped stored=360"},
    {"EscapeIdleThenRelease", "escape idle dialogs=0 playing release:A idle stopped stored=360"},
    {"ClearThenReleaseThenValidate",
     "clear:A stopped dialogs=1 release:A validate idle dialogs=0 stopped stored=360"},
    {"ClearThenValidateThenRelease",
     "clear:A validate idle dialogs=0 stopped angle=90 release:A idle stopped stored=360"},
    // The widget reopened after Clear has no dialog (the first one is still open); its end
    // makes the component forget that dialog and open a second one: both go with the component.
    {"ReopenedAfterClearTwiceThenReleased",
     "clear:A open:A clear:A open:A dialogs=2 release:A idle dialogs=0 stopped stored=360"},
    {"ClearReopenReleaseThenValidateTheOld",
     "clear:A open:A dialogs=1 release:A validate idle dialogs=0 stopped stored=360"},
    // The old panel, the only one shown after Clear and a new open, still passes its values on;
    // its end lets the next open show a fresh panel, and that one ends with the component.
    {"ClearReopenThenValidateTheOldThenReopen",
     "clear:A open:A dialogs=1 validate idle dialogs=0 stopped angle=90 open:A dialogs=1 "
     "release:A idle dialogs=0 stopped stored=360"},
    {"ReleaseThenValidateWhileTheNextComponentPlays",
     "release:A new:B ready:B play:B validate idle dialogs=0 angle=360 playing release:B idle "
     "stopped stored=360"},
};

class WidgetAfterComponentTest : public SequenceTest,
                                 public ::testing::WithParamInterface<WidgetCase> {};

TEST_P(WidgetAfterComponentTest, NoCallReachesTheEndedComponent) {
  Run("new:A ready:A play:A ticks open:A set");
  if (HasFatalFailure()) return;
  Run(GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Orders, WidgetAfterComponentTest, ::testing::ValuesIn(widgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lifetime
