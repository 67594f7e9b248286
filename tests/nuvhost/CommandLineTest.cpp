/*
 * Pins down how a list of words becomes an Invocation, and which exact message a bad list gives.
 * Accepted lists are parsed directly and the fields of the result compared; refused ones go
 * through a helper that turns the thrown HostError into its text, so a table row needs only words
 * and a message. The tables are constant and each test parses its own words, so the tests can run
 * in any order. The last test leaves the parser and checks the geometry of the default camera.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/HostError.h"
#include "core/RecordFormat.h"

namespace nuvhost {
namespace {

using Args = std::vector<std::string>;

// Returns the message Parse throws for `args`, or an empty text when it accepts them, so a case
// that expects "" is a case that must parse. An exception of another type is not caught and fails
// the calling test.
std::string ErrorOf(const Args& args) {
  try {
    CommandLine::Parse(args);
  } catch (const HostError& error) {
    // Checked here, so that every case going through this helper also proves the usage status;
    // EXPECT lets the message still be returned and compared.
    EXPECT_EQ(error.Status(), HostError::kUsage);
    return error.what();
  }
  return "";
}

struct ErrorCase {
  const char* name;
  Args input;
  const char* expected;
};

// Messages are compared whole, so a reworded one needs its row changed too. Several rows pass one
// check to reach a later one: 16384 is a valid --size but one above WebP's 16383, and 50x40 has
// valid sides but makes 2000 tiles, above 1764. In SheetTooManyPixels 30 tiles of 1920x1080 each
// way give 57600x32400; both sides are below 1000000, but the product, 1866240000, is above
// 268435456.
const ErrorCase errorData[] = {
    {"NoCommand", {}, "no command given (try 'nuvhost --help')"},
    {"UnknownCommand", {"plya"}, "unknown command 'plya' (try 'nuvhost --help')"},
    {"OptionBeforeCommand",
     {"--log", "x", "script"},
     "option --log before the command (try 'nuvhost --help')"},
    {"UnknownOption",
     {"script", "a.nuv", "--lgo", "x"},
     "unknown option '--lgo' (try 'nuvhost --help')"},
    {"ScriptWithoutFile", {"script"}, "script: no script file given"},
    {"ScriptTwoFiles", {"script", "a.nuv", "b.nuv"}, "script: unexpected argument 'b.nuv'"},
    {"MissingValue", {"script", "a.nuv", "--log"}, "--log: needs a value"},
    {"EmptyValue", {"script", "a.nuv", "--settings-dir", ""}, "--settings-dir: needs a value"},
    {"AngleNotNumber", {"play", "--angle", "ten"}, "--angle: 'ten' is not a number"},
    {"AngleInfinite", {"play", "--angle", "inf"}, "--angle: 'inf' is not a number"},
    {"DurationZero", {"play", "--duration", "0"}, "--duration: must be above 0 seconds"},
    {"ModeUnknown", {"play", "--mode", "spin"}, "--mode: 'spin' is not turntable or orbital"},
    {"LoopUnknown", {"play", "--loop", "2"}, "--loop: '2' is not once, loop or bounce"},
    {"ClockUnknown",
     {"script", "a.nuv", "--clock", "wall"},
     "--clock: 'wall' is not virtual or real"},
    {"ClockForPlay", {"play", "--clock", "real"}, "--clock is for script only"},
    {"CameraShort",
     {"play", "--camera", "0", "-10", "0", "0", "1", "0", "0", "0", "1"},
     "--camera: needs 10 numbers (OX OY OZ SX SY SZ UX UY UZ FOCUS)"},
    {"CameraNotNumber",
     {"play", "--camera", "0", "-10", "0", "0", "1", "0", "0", "0", "up", "10"},
     "--camera: 'up' is not a number"},
    {"CameraNullSight",
     {"play", "--camera", "0", "-10", "0", "0", "0", "0", "0", "0", "1", "10"},
     "--camera: the sight direction is null"},
    {"CameraNullUp",
     {"play", "--camera", "0", "-10", "0", "0", "1", "0", "0", "0", "0", "10"},
     "--camera: the up direction is null"},
    {"CameraFocusZero",
     {"play", "--camera", "0", "-10", "0", "0", "1", "0", "0", "0", "1", "0"},
     "--camera: the focus distance must be above 0"},
    {"SizeNoX", {"play", "--size", "640"}, "--size: '640' is not WxH (1 to 16384 pixels each)"},
    {"SizeZero",
     {"play", "--size", "0x480"},
     "--size: '0x480' is not WxH (1 to 16384 pixels each)"},
    {"SizeHuge",
     {"play", "--size", "640x99999"},
     "--size: '640x99999' is not WxH (1 to 16384 pixels each)"},
    {"RecordWithoutOutput", {"record", "m.obj"}, "record: no output given (-o FILE)"},
    {"OutputForPlay", {"play", "-o", "x.gif"}, "-o is for record only"},
    {"OutputAndLogBothOnStandardOutput",
     {"record", "-o", "-", "--log", "-"},
     "-o - and --log - would both write to standard output"},
    {"OutputAndLogOneFile",
     {"record", "-o", "x.gif", "--log", "x.gif"},
     "--log 'x.gif': is the -o file too; the recording would replace the log"},
    {"ImportTimeoutZero",
     {"play", "--import-timeout", "0"},
     "--import-timeout: must be above 0 and at most 86400 seconds"},
    {"ImportTimeoutNotNumber",
     {"record", "m.obj", "-o", "x.gif", "--import-timeout", "soon"},
     "--import-timeout: 'soon' is not a number"},
    {"ImportMemoryZero",
     {"play", "--import-memory", "0"},
     "--import-memory: '0' is not a whole number of MB, 1 or more"},
    {"ImportMemoryFraction",
     {"play", "--import-memory", "1.5"},
     "--import-memory: '1.5' is not a whole number of MB, 1 or more"},
    {"ImportTimeoutForScript",
     {"script", "a.nuv", "--import-timeout", "5"},
     "--import-timeout is for play and record"},
    {"PlayTwoModels", {"play", "a.obj", "b.obj"}, "play: unexpected argument 'b.obj'"},
    {"PlayModelFromInput", {"play", "-"}, "play: '-' is not a model file"},
    {"RunSettingInScript",
     {"script", "a.nuv", "--loop", "bounce"},
     "--loop is for play and record; a script sets it with its commands"},
    {"CcwInScript",
     {"script", "a.nuv", "--ccw"},
     "--ccw is for play and record; a script sets it with its commands"},
    {"VersionWithMore", {"--version", "x"}, "--version takes no other argument"},
    {"AngleTooLargeForAFloat", {"play", "--angle", "1e40"}, "--angle: '1e40' is out of range"},
    // The output's extension chooses the format.
    {"ExtensionItCannotWrite",
     {"record", "-o", "turn.avi"},
     "turn.avi: record cannot write '.avi' files (it writes .gif, .mp4, .webm, .webp, or PNG "
     "frames into a folder given with a final '/')"},
    {"TransparentMp4",
     {"record", "-o", "turn.mp4", "--background", "transparent"},
     "--background transparent: turn.mp4 is an MP4 video, which has no transparency (use "
     ".webm, .webp, .gif or PNG frames)"},
    {"OddSizedMp4",
     {"record", "-o", "turn.MP4", "--size", "641x480"},
     "--size 641x480: turn.MP4 is an MP4 video, which needs an even width and height"},
    {"WebPTooWide",
     {"record", "-o", "turn.webp", "--size", "16384x480"},
     "--size 16384x480: turn.webp is an animated WebP, which is at most 16383 pixels wide and "
     "high"},
    {"QualityForAGif",
     {"record", "-o", "turn.gif", "--quality", "80"},
     "--quality: turn.gif is a GIF, which has no quality setting (it is for .mp4, .webm, .webp)"},
    {"QualityForPlay", {"play", "--quality", "80"}, "--quality is for record only"},
    {"QualityAboveHundred",
     {"record", "-o", "turn.webm", "--quality", "101"},
     "--quality: '101' is not a whole number from 0 to 100"},
    {"QualityFraction",
     {"record", "-o", "turn.webp", "--quality", "7.5"},
     "--quality: '7.5' is not a whole number from 0 to 100"},
    {"SinglePngFile",
     {"record", "-o", "dir/turn.PNG"},
     "dir/turn.PNG: PNG frames go into a folder: end the output with '/' (one PNG file holds "
     "--frames 1 or a --sheet)"},
    // Poses over one turn, and the sheet that holds them.
    {"FramesZero",
     {"record", "-o", "x.gif", "--frames", "0"},
     "--frames: '0' is not a whole number from 1 to 1764"},
    {"FramesBeyondATurnOfTicks",
     {"record", "-o", "x.gif", "--frames", "1765"},
     "--frames: '1765' is not a whole number from 1 to 1764"},
    {"FramesForPlay", {"play", "--frames", "4"}, "--frames is for record only"},
    {"FramesIntoOnePng",
     {"record", "-o", "x.png", "--frames", "4"},
     "x.png: PNG frames go into a folder: end the output with '/' (one PNG file holds --frames 1 "
     "or a --sheet)"},
    {"FramesSavingSettings",
     {"record", "-o", "x.gif", "--frames", "4", "--save-settings"},
     "--save-settings: a run of --frames does not turn at its own duration; store the settings "
     "with a run without it"},
    {"SheetNotColsByRows",
     {"record", "-o", "x.png", "--sheet", "4"},
     "--sheet: '4' is not COLSxROWS (1 to 1764 each)"},
    {"SheetOfNoColumns",
     {"record", "-o", "x.png", "--sheet", "0x3"},
     "--sheet: '0x3' is not COLSxROWS (1 to 1764 each)"},
    {"SheetAgainstFrames",
     {"record", "-o", "x.png", "--frames", "8", "--sheet", "3x3"},
     "--sheet '3x3': 9 tiles for --frames 8"},
    {"SheetIntoAGif",
     {"record", "-o", "x.gif", "--sheet", "2x2"},
     "--sheet '2x2': x.gif is a GIF; a sheet is one PNG file (-o NAME.png)"},
    {"SheetIntoAFolder",
     {"record", "-o", "dir/", "--sheet", "2x2"},
     "--sheet '2x2': dir/ is PNG frames; a sheet is one PNG file (-o NAME.png)"},
    {"SheetOfTooManyTiles",
     {"record", "-o", "x.png", "--sheet", "50x40", "--size", "8x8"},
     "--sheet '50x40': 2000 tiles, more than the 1764 frames of --frames"},
    {"SheetTooManyPixels",
     {"record", "-o", "x.png", "--sheet", "30x30", "--size", "1920x1080"},
     "--sheet '30x30': a sheet of 57600x32400 pixels is more than one PNG should hold (at most "
     "1000000 a side, 268435456 in all)"},
    {"SheetOfManyModelsNotPng",
     {"record", "a.obj", "b.obj", "-o", "out/", "--sheet", "2x1"},
     "--sheet '2x1': --format gif is a GIF; a sheet is one PNG file per model (--format png)"},
    {"BackgroundUnknown",
     {"play", "--background", "#12345"},
     "--background: '#12345' is not #rrggbb, a colour name (black, white, grey, red, ...) or "
     "transparent"},
    {"ElevationOutOfRange", {"play", "--elevation", "90"}, "--elevation: must be from -89 to 89"},
    {"AzimuthOutOfRange", {"play", "--azimuth", "400"}, "--azimuth: must be from -360 to 360"},
    {"ZoomZero", {"play", "--zoom", "0"}, "--zoom: must be from 0.01 to 100"},
    {"FovTooWide", {"play", "--fov", "180"}, "--fov: must be from 1 to 170"},
    {"MsaaThree", {"play", "--msaa", "3"}, "--msaa: '3' is not 1, 2, 4 or 8"},
    {"EncodeThreadsZero",
     {"record", "-o", "x.gif", "--encode-threads", "0"},
     "--encode-threads: '0' is not a whole number from 1 to 64"},
    {"EncodeThreadsTooMany",
     {"record", "-o", "x.gif", "--encode-threads", "65"},
     "--encode-threads: '65' is not a whole number from 1 to 64"},
    {"EncodeThreadsWord",
     {"record", "-o", "x.gif", "--encode-threads", "all"},
     "--encode-threads: 'all' is not a whole number from 1 to 64"},
    {"EncodeThreadsWithoutValue",
     {"record", "-o", "x.gif", "--encode-threads"},
     "--encode-threads: needs a value"},
    {"EncodeThreadsInPlay",
     {"play", "--encode-threads", "2"},
     "--encode-threads is for record only"},
    {"RenderThreadsZero",
     {"record", "-o", "x.gif", "--render-threads", "0"},
     "--render-threads: '0' is not a whole number from 1 to 64"},
    {"RenderThreadsTooMany",
     {"record", "-o", "x.gif", "--render-threads", "65"},
     "--render-threads: '65' is not a whole number from 1 to 64"},
    {"RenderThreadsInPlay",
     {"play", "--render-threads", "2"},
     "--render-threads is for record only"},
    {"LookInScript", {"script", "a.nuv", "--zoom", "2"}, "--zoom is for play and record"},
    {"SaveSettingsInScript",
     {"script", "a.nuv", "--save-settings"},
     "--save-settings is for play and record"},
    {"UpWithoutValue", {"play", "--up"}, "--up: needs a value"},
    {"UpUnknownAxis", {"play", "--up", "+W"}, "--up: '+W' is not +X, -X, +Y, -Y, +Z or -Z"},
    {"UpWithoutSign",
     {"record", "-o", "x.gif", "--up", "Y"},
     "--up: 'Y' is not +X, -X, +Y, -Y, +Z or -Z"},
    {"UpInScript", {"script", "a.nuv", "--up", "+Y"}, "--up is for play and record"},
    {"NoGridInScript",
     {"script", "a.nuv", "--no-grid", "--up", "+Y"},
     "--no-grid is for play and record"},
    // Many models into a folder.
    {"ManyModelsIntoAFile",
     {"record", "a.obj", "b.obj", "-o", "out"},
     "-o 'out': 2 models go into a folder: end it with '/'"},
    {"JobsIntoAFile",
     {"record", "a.obj", "-o", "a.gif", "--jobs", "2"},
     "-o 'a.gif': --jobs records models into a folder: end it with '/'"},
    {"ManyModelsWithoutOutput",
     {"record", "a.obj", "b.obj"},
     "record: no output folder given (-o DIR/): 2 models go into a folder"},
    {"ShardWithoutModels",
     {"record", "-o", "out/", "--shard", "0/2"},
     "record: no model given for out/ (the built-in scene records to one file)"},
    {"StandardInputAsAModel",
     {"record", "a.obj", "-", "-o", "out/"},
     "record: '-' is not a model file"},
    {"FormatUnknown",
     {"record", "a.obj", "b.obj", "-o", "out/", "--format", "avi"},
     "--format: 'avi' is not gif, mp4, webm, webp or png"},
    {"FormatDisagreesWithTheFile",
     {"record", "a.obj", "-o", "turn.gif", "--format", "webp"},
     "--format webp: turn.gif is a GIF by its name"},
    {"FormatPngForAGifStream",
     {"record", "-o", "-", "--format", "png"},
     "--format png: - is a GIF by its name"},
    {"TransparentMp4s",
     {"record", "a.obj", "b.obj", "-o", "out/", "--format", "mp4", "--background", "transparent"},
     "--background transparent: --format mp4 is an MP4 video, which has no transparency (use "
     ".webm, .webp, .gif or PNG frames)"},
    {"OneLogForManyModels",
     {"record", "a.obj", "b.obj", "-o", "out/", "--log", "x.log"},
     "--log is for one model at a time, not with -o out/"},
    {"JobsZero",
     {"record", "a", "b", "-o", "o/", "--jobs", "0"},
     "--jobs: '0' is not a whole number from 1 to 1024"},
    {"JobsForPlay", {"play", "--jobs", "2"}, "--jobs is for record only"},
    {"ShardNotAFraction",
     {"record", "a", "b", "-o", "o/", "--shard", "2"},
     "--shard: '2' is not I/N (a whole number I from 0, a count N from 1) or auto"},
    {"ShardIndexPastCount",
     {"record", "a", "b", "-o", "o/", "--shard", "3/3"},
     "--shard: '3/3': I counts from 0 and must be below N"},
    {"ShardNegative",
     {"record", "a", "b", "-o", "o/", "--shard", "-1/3"},
     "--shard: '-1/3' is not I/N (a whole number I from 0, a count N from 1) or auto"},
    {"ShardCountWithoutAuto",
     {"record", "a", "b", "-o", "o/", "--shard", "0/2", "--shard-count", "2"},
     "--shard-count is for --shard auto"},
    {"ShardCountZero",
     {"record", "a", "b", "-o", "o/", "--shard", "auto", "--shard-count", "0"},
     "--shard-count: '0' is not a whole number, 1 or more"},
    // A wrapper's own -o or --shard and a user's: neither may win silently.
    {"OutputTwice",
     {"record", "a", "b", "-o", "out/", "--size", "8x8", "-o", "elsewhere/"},
     "-o given twice: 'out/', then 'elsewhere/'"},
    {"OutputTwiceForOneFile",
     {"record", "-o", "a.gif", "-o", "a.gif"},
     "-o given twice: 'a.gif', then 'a.gif'"},
    {"ShardTwice",
     {"record", "a", "b", "--shard", "auto", "-o", "o/", "--shard", "0/2"},
     "--shard given twice: 'auto', then '0/2'"},
    {"ShardCountTwice",
     {"record", "a", "b", "-o", "o/", "--shard", "auto", "--shard-count", "2", "--shard-count",
      "3"},
     "--shard-count given twice: '2', then '3'"},
    {"WindowAndTerminal",
     {"play", "--window", "--terminal"},
     "--terminal: --window and --terminal exclude each other"},
    {"WindowInRecord", {"record", "-o", "x.gif", "--window"}, "--window is for play only"},
    {"LayoutInScript", {"script", "a.nuv", "--print-layout"}, "--print-layout is for play only"},
    {"LayoutOfTerminal",
     {"play", "--print-layout", "--terminal"},
     "--print-layout: the terminal has no window to lay out"},
    {"LookUnknown", {"play", "--look", "shiny"}, "--look: 'shiny' is not studio or technical"},
    {"LookWithoutValue", {"record", "-o", "x.gif", "--look"}, "--look: needs a value"},
    {"ToneMappingUnknown",
     {"play", "--tone-mapping", "filmic"},
     "--tone-mapping: 'filmic' is not neutral, aces or none"},
    {"ExposureNotNumber", {"play", "--exposure", "bright"}, "--exposure: 'bright' is not a number"},
    {"ExposureTooHigh", {"play", "--exposure", "20"}, "--exposure: must be from -16 to 16"},
    {"ShadowUnknown", {"play", "--shadow", "hard"}, "--shadow: 'hard' is not soft or off"},
    {"EnvironmentEmpty", {"play", "--environment", ""}, "--environment: needs a value"},
    {"EnvironmentRotationOut",
     {"play", "--environment-rotation", "400"},
     "--environment-rotation: must be from -360 to 360"},
    {"LightUnknown", {"play", "--light", "sun"}, "--light: 'sun' is not environment or headlight"},
    {"ShadowInScript", {"script", "a.nuv", "--shadow", "off"}, "--shadow is for play and record"},
};

// Adds nothing to its base; it is there so that each row of errorData runs and is reported as a
// test of its own.
class CommandLineErrors : public testing::TestWithParam<ErrorCase> {};

// A word of any length or content comes back cut to 200 characters, on one line.
TEST(CommandLineWords, LongAndControlWordsAreCutAndEscaped) {
  const std::string longWord(100000, 'a');
  // The quotes and the dots stand outside the 200 characters that are kept.
  const std::string shown = "'" + std::string(200, 'a') + "...'";
  // `expected` is a std::string here because some texts are put together at run time. For the
  // unknown option the two dashes count towards the 200, which leaves 198 letters; the newline and
  // the escape character come back as the four characters \x0a and \x1b.
  const struct {
    const char* name;
    Args input;
    std::string expected;
  } cases[] = {
      {"UnknownOption",
       {"play", "--" + longWord},
       "unknown option '--" + std::string(198, 'a') + "...' (try 'nuvhost --help')"},
      {"AngleWord", {"play", "--angle", longWord}, "--angle: " + shown + " is not a number"},
      {"Mode", {"play", "--mode", longWord}, "--mode: " + shown + " is not turntable or orbital"},
      {"Size",
       {"play", "--size", longWord},
       "--size: " + shown + " is not WxH (1 to 16384 pixels each)"},
      {"ExtraModel", {"play", "a.obj", longWord}, "play: unexpected argument " + shown},
      {"ControlCharacters",
       {"play", "--loop", "a\nb\x1b"},
       "--loop: 'a\\x0ab\\x1b' is not once, loop or bounce"},
  };
  // The name is printed on a failure, as these cases share one test and would otherwise be hard to
  // tell apart.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.input), c.expected) << c.name;
}

TEST_P(CommandLineErrors, NameTheFault) {
  EXPECT_EQ(ErrorOf(GetParam().input), GetParam().expected);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Args, CommandLineErrors, testing::ValuesIn(errorData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ScriptWithEveryOptionItTakes) {
  // The script's file stands between two options, which shows that its place does not matter.
  // --camera takes the ten words after it as they come, so -10 is read as a number and not as an
  // option.
  const Invocation got = CommandLine::Parse(
      Args{"script", "--clock",   "real",   "s.nuv",  "--log",   "-",        "--settings-dir",
           "/tmp/s", "--modules", "/tmp/m", "--size", "320x200", "--camera", "0",
           "-10",    "0",         "0",      "1",      "0",       "0",        "0",
           "1",      "10"});
  EXPECT_EQ(got.command, Invocation::Command::Script);
  EXPECT_EQ(got.scriptPath, "s.nuv");
  EXPECT_EQ(got.clock, NUVApplicationHost::Clock::Real);
  // The dash is kept as written in the path; it is not turned into an empty or special value.
  EXPECT_EQ(got.logPath, "-");
  EXPECT_EQ(got.settingsDir, "/tmp/s");
  EXPECT_EQ(got.modulesDir, "/tmp/m");
  EXPECT_EQ(got.width, 320);
  EXPECT_EQ(got.height, 200);
  // The ten numbers fall into groups of three and a last one: origin (0, -10, 0), sight (0, 1, 0),
  // up (0, 0, 1) and focus 10. Each check reads the one number of its group that is not 0, so a
  // shifted group would show.
  EXPECT_EQ(got.camera.origin[1], -10.f);
  EXPECT_EQ(got.camera.sight[1], 1.f);
  EXPECT_EQ(got.camera.up[2], 1.f);
  EXPECT_EQ(got.camera.focus, 10.f);
}

struct FormatCase {
  const char* name;
  const char* output;
  RecordFormat::Kind expected;
};

// Only a dot in the last component counts, and not one that starts it: dir.v2/turn and .turn have
// no extension and fall back to GIF, while dir.gif/turn.webp is a WebP. A final slash means PNG
// frames, whatever the folder is called.
const FormatCase formatData[] = {
    {"Gif", "turn.gif", RecordFormat::Kind::Gif},
    {"GifInCapitals", "dir.v2/TURN.GIF", RecordFormat::Kind::Gif},
    {"NoExtensionIsAGif", "dir.v2/turn", RecordFormat::Kind::Gif},
    {"HiddenNameIsAGif", ".turn", RecordFormat::Kind::Gif},
    {"StandardOutputIsAGif", "-", RecordFormat::Kind::Gif},
    {"Folder", "frames/", RecordFormat::Kind::Png},
    {"Mp4", "turn.mp4", RecordFormat::Kind::Mp4},
    {"WebMInCapitals", "TURN.WEBM", RecordFormat::Kind::WebM},
    {"WebP", "dir.gif/turn.webp", RecordFormat::Kind::WebP},
};

class RecordFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(RecordFormats, ComeFromTheOutputsName) {
  // No model is given, which record accepts for a single output, so the output's name alone
  // decides the format.
  EXPECT_EQ(CommandLine::Parse(Args{"record", "-o", GetParam().output}).format,
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Outputs, RecordFormats, testing::ValuesIn(formatData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, QualityAndSizesOfTheEncodedFormats) {
  // 0 is a quality like another and must not be taken for "not given"; with the next line this
  // covers both ends of the range, whose neighbour 101 is refused in errorData.
  EXPECT_EQ(CommandLine::Parse(Args{"record", "-o", "t.webp", "--quality", "0"}).quality, 0);
  EXPECT_EQ(CommandLine::Parse(Args{"record", "-o", "t.mp4", "--quality", "100"}).quality, 100);
  // Without the option the value stays empty, so the code that uses it can tell a default from a
  // number asked for.
  EXPECT_FALSE(CommandLine::Parse(Args{"record", "-o", "t.webm"}).quality.has_value());
  // VP9 and WebP take odd sizes; only H.264 needs them even.
  EXPECT_EQ(CommandLine::Parse(Args{"record", "-o", "t.webm", "--size", "97x73"}).width, 97);
  // The same odd size is given to both formats; the width is read from one result and the height
  // from the other.
  EXPECT_EQ(CommandLine::Parse(Args{"record", "-o", "t.webp", "--size", "97x73"}).height, 73);
}

TEST(CommandLine, BackgroundsByNameAndHexAndTransparent) {
  // Each pair of hex digits is divided by 255: FF is 255 and gives 1, 80 is 128 and gives about
  // 0.502, 00 gives 0. The ends are exact and compared as such; the middle one needs a tolerance.
  const Invocation hex = CommandLine::Parse(Args{"play", "--background", "#FF8000"});
  // The background is optional, so it must be known to be there before it is read through the
  // arrow.
  ASSERT_TRUE(hex.background);
  EXPECT_EQ(hex.background->rgb[0], 1.f);
  EXPECT_NEAR(hex.background->rgb[1], 128.f / 255.f, 1e-6);
  EXPECT_EQ(hex.background->rgb[2], 0.f);
  EXPECT_FALSE(hex.background->transparent);
  // Colour names are matched without regard to case. Blue is checked as the last of the three
  // channels.
  const Invocation named = CommandLine::Parse(Args{"play", "--background", "White"});
  ASSERT_TRUE(named.background);
  EXPECT_EQ(named.background->rgb[2], 1.f);
  // PNG frames can hold transparency, so this passes where errorData has the same background
  // refused for an MP4.
  EXPECT_TRUE(CommandLine::Parse(Args{"record", "-o", "f/", "--background", "transparent"})
                  .background->transparent);
}

TEST(CommandLine, ScriptDefaults) {
  // A dash is a valid script path, though play and a batch refuse it as a model.
  const Invocation got = CommandLine::Parse(Args{"script", "-"});
  EXPECT_EQ(got.scriptPath, "-");
  EXPECT_EQ(got.clock, NUVApplicationHost::Clock::Virtual);
  // No log is an empty optional, which stays distinct from a log to standard output, given as a
  // dash.
  EXPECT_FALSE(got.logPath.has_value());
  EXPECT_EQ(got.width, 640);
  EXPECT_EQ(got.height, 480);
  EXPECT_TRUE(got.settingsDir.empty());
}

TEST(CommandLine, RecordWithRunSettings) {
  // A single model with a folder and no option of a batch stays one run, so the settings land in
  // `run` and the folder in `output` as written, with its slash.
  const Invocation got =
      CommandLine::Parse(Args{"record", "house.obj", "-o", "out/", "--angle", "90", "--duration",
                              "2.5", "--ccw", "--mode", "orbital", "--loop", "bounce"});
  EXPECT_EQ(got.command, Invocation::Command::Record);
  EXPECT_EQ(got.model, "house.obj");
  EXPECT_EQ(got.output, "out/");
  // 90 and 2.5 have exact values as floats, so plain equality holds.
  EXPECT_EQ(got.run.angle, 90.f);
  EXPECT_EQ(got.run.duration, 2.5f);
  EXPECT_TRUE(got.run.counterClockwise);
  EXPECT_EQ(got.run.mode, RunSettings::Mode::Orbital);
  // The loop mode is a plain number in the run's settings, and bounce is 3 there; on the command
  // line only the words are taken.
  EXPECT_EQ(got.run.loopMode, 3);
}

// Each model's run gets every option but those of the batch, in the order given; one model
// with --format alone, into a file, is a run of its own.
TEST(CommandLine, ManyModelsIntoAFolder) {
  // Models stand at the start, in the middle and at the end, between options with one value, with
  // ten and with none, so a value miscounted for one option would turn up as a model or swallow
  // one.
  const Invocation got =
      CommandLine::Parse(Args{"record", "a/x.obj",   "--size",  "64x48", "b/x.stl",
                              "-o",     "out/",      "--jobs",  "3",     "--format",
                              "webm",   "--camera",  "0",       "0",     "5",
                              "0",      "0",         "-1",      "0",     "1",
                              "0",      "5",         "--shard", "auto",  "--shard-count",
                              "4",      "--no-grid", "c.obj"});
  EXPECT_TRUE(got.batch);
  EXPECT_EQ(got.models, (std::vector<std::string>{"a/x.obj", "b/x.stl", "c.obj"}));
  EXPECT_EQ(got.output, "out/");
  EXPECT_EQ(got.format, RecordFormat::Kind::WebM);
  EXPECT_EQ(got.jobs, 3);
  // Ends the test if there is no shard, since the next line reads through the optional.
  ASSERT_TRUE(got.shard.has_value());
  EXPECT_TRUE(got.shard->Automatic());
  EXPECT_EQ(got.shardCount, 4);
  // Left out are the models and -o, --jobs, --format, --shard and --shard-count with their values,
  // which the batch uses up itself. --camera keeps its ten numbers behind it, in their order, so
  // that a run can parse the list again.
  EXPECT_EQ(got.forwarded, (Args{"--size", "64x48", "--camera", "0", "0", "5", "0", "0", "-1", "0",
                                 "1", "0", "5", "--no-grid"}));

  // What tells a batch from a single run with one model: a folder alone gives one run that writes
  // PNG frames, while --format or --shard with a folder makes a batch even of one model. The
  // batch's format comes from --format and is GIF without it, so out/ means PNG in the first case
  // and GIF in the last.
  const struct {
    const char* name;
    Args input;
    bool batch;
    RecordFormat::Kind format;
  } cases[] = {
      {"OneModelIntoAFolderIsFrames",
       {"record", "a.obj", "-o", "out/"},
       false,
       RecordFormat::Kind::Png},
      {"FormatIntoAFolderIsABatch",
       {"record", "a.obj", "-o", "out/", "--format", "png"},
       true,
       RecordFormat::Kind::Png},
      {"FormatAgreeingWithTheFile",
       {"record", "a.obj", "-o", "a.GIF", "--format", "gif"},
       false,
       RecordFormat::Kind::Gif},
      {"ShardOfOneModel",
       {"record", "a.obj", "-o", "out/", "--shard", "0/1"},
       true,
       RecordFormat::Kind::Gif},
  };
  for (const auto& c : cases) {
    const Invocation one = CommandLine::Parse(c.input);
    EXPECT_EQ(one.batch, c.batch) << c.name;
    EXPECT_EQ(one.format, c.format) << c.name;
  }
}

TEST(CommandLine, EncodeThreads) {
  // Both thread counts stay empty when not given, which leaves the choice to the code that starts
  // the threads.
  EXPECT_FALSE(CommandLine::Parse(Args{"record", "-o", "x.gif"}).encodeThreads.has_value());
  // 64 is the highest count accepted; errorData has 65 refused.
  EXPECT_EQ(
      CommandLine::Parse(Args{"record", "-o", "x.gif", "--encode-threads", "64"}).encodeThreads,
      64);
  EXPECT_FALSE(CommandLine::Parse(Args{"record", "-o", "x.gif"}).renderThreads.has_value());
  EXPECT_EQ(
      CommandLine::Parse(Args{"record", "-o", "x.gif", "--render-threads", "7"}).renderThreads, 7);
}

TEST(CommandLine, FramesAndSheets) {
  // An animated format takes --frames as a count of poses and makes no sheet of them.
  const Invocation frames = CommandLine::Parse(Args{"record", "-o", "x.webp", "--frames", "24"});
  EXPECT_EQ(frames.frames, 24);
  EXPECT_FALSE(frames.sheet.has_value());
  // A sheet says how many frames; a still into one PNG file is a sheet of one.
  const Invocation sheet = CommandLine::Parse(Args{"record", "-o", "s.png", "--sheet", "6x4"});
  // The count follows from the grid, 6 columns times 4 rows, although --frames was not given.
  // Columns come first in the option's value, so swapped fields would show in the two checks
  // below.
  EXPECT_EQ(sheet.frames, 24);
  ASSERT_TRUE(sheet.sheet.has_value());
  EXPECT_EQ(sheet.sheet->columns, 6);
  EXPECT_EQ(sheet.sheet->rows, 4);
  EXPECT_EQ(sheet.format, RecordFormat::Kind::Png);
  // The extension in capitals shows that the rule for a single PNG file ignores case as well.
  const Invocation still = CommandLine::Parse(Args{"record", "-o", "s.PNG", "--frames", "1"});
  // Ends the test if no sheet was made up for the still, as the product below reads its sides.
  ASSERT_TRUE(still.sheet.has_value());
  EXPECT_EQ(still.sheet->columns * still.sheet->rows, 1);
  // A still into a folder is one frame there.
  EXPECT_FALSE(CommandLine::Parse(Args{"record", "-o", "d/", "--frames", "1"}).sheet.has_value());
  // Each model of a batch gets both, its sheet a PNG file of its own.
  const Invocation batch = CommandLine::Parse(
      Args{"record", "a.obj", "b.obj", "-o", "out/", "--format", "png", "--sheet", "2x2"});
  // --format is taken by the batch and does not appear, and the frame count worked out from the
  // grid is not added: each run finds its 4 frames again from --sheet 2x2.
  EXPECT_EQ(batch.forwarded, (Args{"--sheet", "2x2"}));
  EXPECT_EQ(batch.frames, 4);
}

TEST(CommandLine, ImportLimits) {
  const Invocation defaults = CommandLine::Parse(Args{"play", "house.obj"});
  // The time limit has a default, 60 seconds, and is a plain number, while the memory limit has
  // none and stays empty until it is asked for.
  EXPECT_EQ(defaults.importSeconds, 60.0);
  EXPECT_FALSE(defaults.importMemoryMb.has_value());
  const Invocation got = CommandLine::Parse(Args{
      "record", "house.obj", "-o", "x.gif", "--import-timeout", "2.5", "--import-memory", "512"});
  // Seconds may have a fraction; megabytes are whole, and errorData has 1.5 of them refused.
  EXPECT_EQ(got.importSeconds, 2.5);
  EXPECT_EQ(got.importMemoryMb, 512);
}

TEST(CommandLine, UpAxisGridAndAxes) {
  const Invocation defaults = CommandLine::Parse(Args{"play", "m.stl"});
  // Empty means that no axis was asked for, which a default such as +Z could not express.
  EXPECT_FALSE(defaults.up.has_value());
  EXPECT_TRUE(defaults.showGrid);
  EXPECT_TRUE(defaults.showAxes);
  // The word after --up is its value even though it starts with a dash, and the letter may be in
  // lower case. The sign is required, though: errorData has a bare Y refused.
  const Invocation got = CommandLine::Parse(
      Args{"record", "m.stl", "-o", "x.gif", "--no-axes", "--up", "-y", "--no-grid"});
  // Axis 1 is Y, and true is the minus sign.
  EXPECT_EQ(got.up, model::UpDirection(1, true));
  EXPECT_FALSE(got.showGrid);
  EXPECT_FALSE(got.showAxes);
  // The two switches are independent: hiding the axes leaves the grid on.
  EXPECT_EQ(CommandLine::Parse(Args{"play", "--no-axes"}).showGrid, true);
}

TEST(CommandLine, WhereThePlayerShows) {
  const Invocation defaults = CommandLine::Parse(Args{"play"});
  // Auto stands for neither --window nor --terminal; the choice is not made while parsing.
  EXPECT_EQ(defaults.display, Invocation::Display::Auto);
  EXPECT_FALSE(defaults.printLayout);
  // Repeating --window is accepted, unlike repeating -o or --shard, since the second says nothing
  // that differs from the first.
  const Invocation window = CommandLine::Parse(
      Args{"play", "--window", "--print-layout", "--size", "800x600", "--window"});
  EXPECT_EQ(window.display, Invocation::Display::Window);
  EXPECT_TRUE(window.printLayout);
  EXPECT_EQ(window.width, 800);
  EXPECT_EQ(CommandLine::Parse(Args{"play", "--terminal"}).display, Invocation::Display::Terminal);
}

TEST(CommandLine, HelpWinsAnywhereAndVersionStandsAlone) {
  EXPECT_EQ(CommandLine::Parse(Args{"--help"}).command, Invocation::Command::Help);
  // --bogus alone would be an unknown option; the help asked for after it takes precedence, so the
  // mistake is not reported.
  EXPECT_EQ(CommandLine::Parse(Args{"script", "--bogus", "--help"}).command,
            Invocation::Command::Help);
  // --version is valid only as the one word; errorData has it refused with another argument.
  EXPECT_EQ(CommandLine::Parse(Args{"--version"}).command, Invocation::Command::Version);
}

// After "--" every word is a file, even one that looks like an option (or --help); before it
// options are read as ever. A batch's runs are given their model after "--" too.
TEST(CommandLine, DoubleDashEndsTheOptions) {
  // Without the double dash -spin.stl would be read as an option and refused as unknown.
  const Invocation one = CommandLine::Parse(Args{"record", "-o", "x.gif", "--", "-spin.stl"});
  EXPECT_EQ(one.model, "-spin.stl");
  EXPECT_EQ(one.output, "x.gif");
  // --help normally wins wherever it stands, so this shows that the search for it stops at the
  // double dash as well.
  const Invocation script = CommandLine::Parse(Args{"script", "--clock", "real", "--", "--help"});
  EXPECT_EQ(script.command, Invocation::Command::Script);
  EXPECT_EQ(script.scriptPath, "--help");
  const Invocation many =
      CommandLine::Parse(Args{"record", "--frames", "2", "-o", "out/", "--", "-a.stl", "--b.obj"});
  EXPECT_EQ(many.models, (Args{"-a.stl", "--b.obj"}));
  // Neither the double dash nor the files after it are forwarded; the list holds options only.
  EXPECT_EQ(many.forwarded, (Args{"--frames", "2"}));
  // --ccw is an option that play knows, but here it counts as a second file, and play takes one.
  EXPECT_EQ(ErrorOf({"play", "--", "a.obj", "--ccw"}), "play: unexpected argument '--ccw'");
}

// A start camera must give a view: an up along the sight leaves the roll, and a target on the
// eye the sight, undefined. Near the bound the up is taken; whatever the scale of the numbers,
// only the angle counts.
TEST(CommandLine, CameraThatGivesNoView) {
  // Each message is shared by several cases; a case that expects an empty text is a camera that
  // must be accepted.
  const std::string along = "--camera: the up direction is along the sight (give one across it)";
  const std::string onEye =
      "--camera: the focus distance is too short: the point looked at is the eye itself";
  // An up opposite to the sight is along it as much as one in the same direction. 0.00087 across
  // for 1 along is an angle of about 0.05 degrees and 0.0035 about 0.2, so the bound lies between
  // them. The extreme lengths matter because the square of 3e30 overflows a float and that of
  // 1e-45 drops to 0. At 1e6 neighbouring floats are 0.0625 apart, so a focus of 1e-3 moves
  // nothing, while at the origin even 1e-30 gives another point.
  const struct {
    const char* name;
    Args numbers;  // OX OY OZ SX SY SZ UX UY UZ FOCUS
    std::string expected;
  } cases[] = {
      {"UpIsTheSight", {"0", "0", "10", "0", "0", "-1", "0", "0", "-1", "10"}, along},
      {"UpAgainstTheSight", {"0", "0", "10", "0", "0", "-1", "0", "0", "1", "10"}, along},
      {"LengthsDiffer", {"0", "0", "10", "0", "0", "-3e30", "0", "0", "1e-30", "10"}, along},
      {"TinyUpAlong", {"0", "0", "10", "0", "0", "-1", "0", "0", "1e-45", "10"}, along},
      // 0.05 degree off the sight; 0.2 degree is a view.
      {"WithinTheTolerance", {"0", "0", "10", "0", "0", "-1", "0.00087", "0", "1", "10"}, along},
      {"JustOutside", {"0", "0", "10", "0", "0", "-1", "0.0035", "0", "1", "10"}, ""},
      {"TinyUpAcross", {"0", "0", "10", "0", "0", "-1", "1e-45", "0", "0", "10"}, ""},
      {"UsualView", {"0", "-10", "0", "0", "1", "0", "0", "0", "1", "10"}, ""},
      // A focus that a float cannot add to the eye's coordinates.
      {"TargetOnTheEye", {"1e6", "1e6", "1e6", "1", "1", "1", "0", "0", "1", "1e-3"}, onEye},
      {"ShortFocusNearTheOrigin", {"0", "0", "0", "1", "0", "0", "0", "0", "1", "1e-30"}, ""},
  };
  for (const auto& c : cases) {
    // No model is needed here either; the ten numbers are appended one word each, just as a shell
    // would pass them.
    Args words = {"record", "-o", "x.gif", "--camera"};
    words.insert(words.end(), c.numbers.begin(), c.numbers.end());
    EXPECT_EQ(ErrorOf(words), c.expected) << c.name;
  }
}

// The default camera looks at (0, 0, 0.5) from (8, -8, 6) with its up square to the sight.
TEST(CameraPose, DefaultIsAThreeQuarterViewOfTheScene) {
  const CameraPose pose = CameraPose::Default();
  float target[3];
  // The point looked at lies `focus` along the sight from the eye, so a change to any of the three
  // must be matched by the others to keep the target. From (8, -8, 6) to (0, 0, 0.5) the distance
  // is the root of 158.25, about 12.58, which is the focus if the sight has length 1.
  for (int i = 0; i < 3; ++i) target[i] = pose.origin[i] + pose.focus * pose.sight[i];
  EXPECT_NEAR(target[0], 0.f, 1e-5f);
  EXPECT_NEAR(target[1], 0.f, 1e-5f);
  EXPECT_NEAR(target[2], 0.5f, 1e-5f);
  // The dot product is 0 when the two directions are at right angles; the tolerance allows for
  // rounding in the floats.
  float dot = 0.f;
  for (int i = 0; i < 3; ++i) dot += pose.sight[i] * pose.up[i];
  EXPECT_NEAR(dot, 0.f, 1e-6f);
  // Tells the upright view from one upside down, which would pass the check above as well. With a
  // sight that falls by 5.5 over 12.58, about 0.437, a level up of length 1 has a z of about 0.90,
  // so 0.8 leaves some room.
  EXPECT_GT(pose.up[2], 0.8f);
}

}  // namespace
}  // namespace nuvhost
