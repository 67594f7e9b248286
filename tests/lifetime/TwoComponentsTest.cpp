// Two components on the one process-wide animator, released in both orders: the end of
// either one that was never cleared stops the turn they share, the other one goes on working
// and can play again once initialised, and neither's end reaches the other's panel.
#include "SequenceFixture.h"

namespace lifetime {
namespace {

const struct TwoCase {
  const char* name;
  const char* steps;
} twoCases[] = {
    {"FirstPlaysSecondIdleReleaseFirstFirst",
     "new:A ready:A play:A new:B release:A stopped ready:B play:B playing release:B stopped"},
    {"FirstPlaysSecondIdleReleaseSecondFirst",
     "new:A ready:A play:A new:B release:B stopped refused:A ready:A play:A playing release:A "
     "stopped"},
    {"BothReadyReleaseFirstFirst",
     "new:A ready:A new:B ready:B play:A playing release:A stopped refused:B ready:B play:B "
     "playing release:B stopped"},
    {"BothReadyReleaseSecondFirst",
     "new:A ready:A new:B ready:B play:B playing release:B stopped refused:A ready:A play:A "
     "playing release:A stopped"},
    {"ClearOneThenReleaseBoth",
     "new:A ready:A new:B ready:B play:A clear:B stopped refused:A release:B stopped ready:A "
     "play:A playing release:A stopped"},
    {"PanelsOnBothReleaseFirstFirst",
     "new:A ready:A play:A open:A new:B open:B dialogs=2 release:A idle dialogs=1 stopped "
     "ready:B set validate idle dialogs=0 angle=90 playing release:B idle stopped stored=90"},
    {"PanelsOnBothReleaseSecondFirst",
     "new:A ready:A play:A open:A new:B open:B dialogs=2 release:B idle dialogs=1 stopped "
     "ready:A set validate idle dialogs=0 angle=90 playing release:A idle stopped stored=90"},
    {"PanelsOnBothReleasedBeforeIdle",
     "new:A ready:A play:A open:A new:B open:B release:A release:B validate idle dialogs=0 "
     "stopped stored=360"},
};

class TwoComponentsTest : public SequenceTest, public ::testing::WithParamInterface<TwoCase> {};

TEST_P(TwoComponentsTest, EitherOrderLeavesNothingBehind) {
  Run(GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoComponentsTest, ::testing::ValuesIn(twoCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lifetime
