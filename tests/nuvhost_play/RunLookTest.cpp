// The look of a run from its command line: each command's own look, and each flag overriding
// its part of it; an environment file that cannot be read stops the run before its first frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlayFixture.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "player/RunLook.h"
#include "render/Renderer.h"

namespace nuvhost {
namespace {

using Look = render::Renderer::Look;
using Renderer = render::Renderer;

// One row is a command line and the look it must give. Two tests read it: one compares the look
// with the expected fields, the other uses only the arguments.
struct LookCase {
  const char* name;
  std::vector<std::string> args;
  Renderer::Lighting lighting;
  Renderer::Shadow shadow;
  bool grid, axes;
  Renderer::ToneMapping toneMapping;
  float exposure;
  // Only this one channel is compared, so a new row tells two backgrounds apart only if their reds
  // differ.
  float background;  // the red of the background
};

constexpr auto kEnv = Renderer::Lighting::Environment;
constexpr auto kHead = Renderer::Lighting::Headlight;
constexpr auto kSoft = Renderer::Shadow::Soft;
constexpr auto kOff = Renderer::Shadow::Off;
constexpr auto kNeutral = Renderer::ToneMapping::Neutral;
// Both reds come from the looks themselves, so a changed studio or technical background needs no
// edit here. They must stay above the table, because variables of one source file are initialised
// in the order they are defined and the rows copy these values.
const float kStudio = Look::Studio().background[0];
const float kTechnical = Look::Technical().background[0];

// A row without an exposure flag expects 0. The three transparent rows belong together: a clear
// GIF loses the studio look's soft shadow, a folder of frames keeps it, and an explicit --shadow
// soft brings it back for the GIF.
const LookCase lookCases[] = {
    {"RecordIsStudio", {"record", "-o", "x.gif"}, kEnv, kSoft, false, false, kNeutral, 0, kStudio},
    {"PlayIsTechnical", {"play"}, kHead, kOff, true, true, kNeutral, 0, kTechnical},
    {"RecordTechnical",
     {"record", "-o", "x.gif", "--look", "technical"},
     kHead,
     kOff,
     true,
     true,
     kNeutral,
     0,
     kTechnical},
    {"PlayStudio", {"play", "--look", "studio"}, kEnv, kSoft, false, false, kNeutral, 0, kStudio},
    {"ShadowOff",
     {"record", "-o", "x.gif", "--shadow", "off"},
     kEnv,
     kOff,
     false,
     false,
     kNeutral,
     0,
     kStudio},
    {"ShadowInTechnical",
     {"play", "--shadow", "soft"},
     kHead,
     kSoft,
     true,
     true,
     kNeutral,
     0,
     kTechnical},
    {"Headlight",
     {"record", "-o", "x.gif", "--light", "headlight"},
     kHead,
     kSoft,
     false,
     false,
     kNeutral,
     0,
     kStudio},
    {"EnvironmentLight",
     {"play", "--light", "environment"},
     kEnv,
     kOff,
     true,
     true,
     kNeutral,
     0,
     kTechnical},
    {"ToneMappingAndExposure",
     {"play", "--tone-mapping", "aces", "--exposure", "-1.5"},
     kHead,
     kOff,
     true,
     true,
     Renderer::ToneMapping::Aces,
     -1.5f,
     kTechnical},
    {"NoToneMapping",
     {"record", "-o", "x.gif", "--tone-mapping", "none"},
     kEnv,
     kSoft,
     false,
     false,
     Renderer::ToneMapping::None,
     0,
     kStudio},
    {"NoGridNoAxes",
     {"play", "--no-grid", "--no-axes"},
     kHead,
     kOff,
     false,
     false,
     kNeutral,
     0,
     kTechnical},
    {"BackgroundOverStudio",
     {"record", "-o", "x.gif", "--background", "black"},
     kEnv,
     kSoft,
     false,
     false,
     kNeutral,
     0,
     0.0f},
    {"NoShadowOverAClearGif",
     {"record", "-o", "x.gif", "--background", "transparent"},
     kEnv,
     kOff,
     false,
     false,
     kNeutral,
     0,
     Invocation::Colour{}.rgb[0]},
    {"ShadowOverClearPngFrames",
     {"record", "-o", "frames/", "--background", "transparent"},
     kEnv,
     kSoft,
     false,
     false,
     kNeutral,
     0,
     Invocation::Colour{}.rgb[0]},
    {"ShadowOverAClearGifAskedFor",
     {"record", "-o", "x.gif", "--background", "transparent", "--shadow", "soft"},
     kEnv,
     kSoft,
     false,
     false,
     kNeutral,
     0,
     Invocation::Colour{}.rgb[0]},
    {"LastLookWins",
     {"play", "--look", "studio", "--look", "technical"},
     kHead,
     kOff,
     true,
     true,
     kNeutral,
     0,
     kTechnical},
};

class RunLooks : public testing::TestWithParam<LookCase> {};

// Parses the row's arguments and derives the look from them, without drawing anything. The floats
// can be compared exactly, since -1.5 and 0 have exact binary forms and the backgrounds come from
// the same sources as the look.
TEST_P(RunLooks, TakeTheCommandsLookAndEachFlagsPart) {
  const LookCase& c = GetParam();
  const Look look = RunLook::Of(CommandLine::Parse(c.args));
  EXPECT_EQ(look.lighting, c.lighting);
  EXPECT_EQ(look.shadow, c.shadow);
  EXPECT_EQ(look.grid, c.grid);
  EXPECT_EQ(look.axes, c.axes);
  EXPECT_EQ(look.toneMapping, c.toneMapping);
  EXPECT_EQ(look.exposure, c.exposure);
  EXPECT_EQ(look.background[0], c.background);
}

// The rows run through every TEST_P of this suite, including the one defined further down, so a
// new row is also checked for handing its look to record.
INSTANTIATE_TEST_SUITE_P(Args, RunLooks, testing::ValuesIn(lookCases),
                         [](const testing::TestParamInfo<LookCase>& info) {
                           // The row's name becomes part of the test name, so it must be unique in
                           // the table and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A plain TEST, so it runs once and takes no row; GoogleTest lists it under RunLooks, apart from
// the Args/RunLooks cases.
TEST(RunLooks, PassTheEnvironmentAndItsTurn) {
  const Look look = RunLook::Of(CommandLine::Parse(std::vector<std::string>{
      "play", "--environment", "sky.hdr", "--environment-rotation", "-90"}));
  EXPECT_EQ(look.environment, "sky.hdr");
  EXPECT_EQ(look.environmentRotation, -90.0f);
  EXPECT_EQ(RunLook::Of(CommandLine::Parse(std::vector<std::string>{"play"})).environment, "");
}

// What the window hands to the record it starts: the flags give record the look the run
// would draw in, the studio look or the technical one, whichever the run's own command was.
TEST_P(RunLooks, ArgumentsGiveRecordTheSameLook) {
  // Each row is tried with both looks, so half of the passes ask for a look other than the one the
  // row's command line gives.
  const LookCase& c = GetParam();
  const Invocation given = CommandLine::Parse(c.args);
  for (const bool studio : {false, true}) {
    SCOPED_TRACE(studio ? "studio" : "technical");
    // A record's own output and background stay (the window gives them apart).
    std::vector<std::string> args = c.args;
    // A play row is replaced by a minimal record command, while a record row keeps its own flags
    // in front. The appended arguments must therefore win over earlier ones: RecordTechnical with
    // studio true still holds "--look technical" but has to end up with the studio lighting and
    // shadow.
    if (args.front() != "record") args = {"record", "-o", "x.gif"};
    for (const std::string& arg : RunLook::Arguments(given, studio)) args.push_back(arg);
    // The second argument picks the base look in place of the command's own, while the flags in
    // the invocation still apply on top.
    const Look expected = RunLook::Of(given, studio);
    const Look look = RunLook::Of(CommandLine::Parse(args));
    EXPECT_EQ(look.lighting, expected.lighting);
    EXPECT_EQ(look.shadow, expected.shadow);
    EXPECT_EQ(look.toneMapping, expected.toneMapping);
    EXPECT_EQ(look.exposure, expected.exposure);
    EXPECT_EQ(look.environment, expected.environment);
    EXPECT_EQ(look.environmentRotation, expected.environmentRotation);
  }
}

// Follows the values through text and back: parsed from play, written out as arguments, parsed
// again as record. Since -12.5 and 0.25 have exact binary forms, any difference comes from the
// conversion and not from rounding.
TEST(RunLooks, ArgumentsCarryTheEnvironmentAndItsTurn) {
  const Invocation given = CommandLine::Parse(std::vector<std::string>{
      "play", "--environment", "sky.hdr", "--environment-rotation", "-12.5", "--exposure", "0.25"});
  std::vector<std::string> args = {"record", "-o", "x.gif"};
  // False asks for the technical look, which is play's own, so the lighting can be compared below
  // with the one-argument RunLook::Of.
  for (const std::string& arg : RunLook::Arguments(given, false)) args.push_back(arg);
  const Look look = RunLook::Of(CommandLine::Parse(args));
  EXPECT_EQ(look.environment, "sky.hdr");
  EXPECT_EQ(look.environmentRotation, -12.5f);
  EXPECT_EQ(look.exposure, 0.25f);
  EXPECT_EQ(look.lighting, RunLook::Of(given).lighting);
}

class EnvironmentFile : public PlayFixture {};

// A missing file, one that is not a Radiance picture, a FIFO or a folder, is one line naming the
// file, before anything is drawn: record writes no output. A Radiance header passes the check.
TEST_F(EnvironmentFile, ThatCannotBeReadStopsTheRunBeforeAnyFrame) {
  // The name ends in .hdr but the content starts like a PNG, so the file has to be refused for its
  // first bytes and not its extension.
  const std::string notHdr = Write("photo.hdr", "\x89PNG\r\n");
  // A header and a size line for one pixel, with no pixel data after them: enough for the check,
  // which does not need a complete picture.
  const std::string hdr = Write("sky.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n");
  // A FIFO nobody writes to would hold the run; a folder is no picture.
  const std::string fifo = PathOf("sky-fifo.hdr"), folder = PathOf("sky-folder.hdr");
  // Opening a FIFO for reading blocks until a writer appears, so the file type has to be tested
  // before any open. If that order were lost, this test would hang and not fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // The expected text leaves out the "nuvhost: " prefix and the newline, which are added in the
  // comparison.
  const struct {
    std::string file, expected;
  } cases[] = {
      {PathOf("missing.hdr"),
       "--environment '" + PathOf("missing.hdr") + "': cannot read it (No such file or directory)"},
      {notHdr,
       "--environment '" + notHdr + "': not a Radiance HDR image (no #?RADIANCE line first)"},
      {fifo, "--environment '" + fifo + "': is not a regular file"},
      {folder, "--environment '" + folder + "': is a folder, not an HDR image"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(
        Run({"record", "-o", PathOf("out.gif"), "--size", "32x24", "--environment", c.file}, &err),
        1);
    // Comparing the whole text also proves that nothing else was written to the error output.
    EXPECT_EQ(err, "nuvhost: " + c.expected + "\n");
    // The cases share one output path, so a file left by one of them would make the later ones
    // fail too.
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.gif"))) << "no frame was drawn";
  }
  // Calls the check directly, so the accepted file needs no run.
  EXPECT_NO_THROW(RunLook::CheckEnvironment(
      CommandLine::Parse(std::vector<std::string>{"play", "--environment", hdr})));
}

}  // namespace
}  // namespace nuvhost
