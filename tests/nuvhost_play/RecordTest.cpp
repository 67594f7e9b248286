// `nuvhost record`: the GIF's frames, delays, loop flag and size, the runs each loop mode
// records, numbered PNG frames, and the errors of an output that cannot be written.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "ChildProcess.h"
#include "PlayFixture.h"

namespace nuvhost {
namespace {

int Sum(const std::vector<int>& values) {
  return std::accumulate(values.begin(), values.end(), 0);
}

class Record : public PlayFixture {
 protected:
  // `note`: what standard error says, a note on the run's settings or nothing.
  GifInfo Recorded(std::vector<std::string> options, const std::string& note = "") {
    std::vector<std::string> words = {"record", "-o", PathOf("run.gif"), "--size", "96x72"};
    words.insert(words.end(), options.begin(), options.end());
    std::string err;
    EXPECT_EQ(Run(words, &err), 0) << err;
    // Standard error is no terminal here: no progress bar.
    EXPECT_EQ(err, note);
    return ReadGif(PathOf("run.gif"));
  }
};

TEST_F(Record, DefaultTurnIsTenSecondsOfTicksThatLoopsForever) {
  const GifInfo gif = Recorded({});
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.width, 96);
  EXPECT_EQ(gif.height, 72);
  EXPECT_EQ(gif.loopCount, 0);
  // Ticks 0 to 9962 ms: the end pose is the start again and is not repeated; the tick at
  // 9996 would show for 4 ms and goes into the one before.
  ASSERT_EQ(gif.delays.size(), 294u);
  EXPECT_EQ(Sum(gif.delays), 1000);
  // 34 ms ticks in centiseconds, the rounding carried: 3, 4, 3, 4, 3, 3, 4, ...
  std::int64_t shownMs = 0, shownCs = 0;
  for (std::size_t i = 0; i < gif.delays.size(); ++i) {
    shownMs += i + 1 < gif.delays.size() ? 34 : 38;
    const std::int64_t cs = std::llround(static_cast<double>(shownMs) / 10.);
    EXPECT_EQ(gif.delays[i], cs - shownCs) << "frame " << i;
    shownCs = cs;
  }
  EXPECT_EQ(std::vector<int>(gif.delays.begin(), gif.delays.begin() + 7),
            (std::vector<int>{3, 4, 3, 4, 3, 3, 4}));
  // The run ended the experience: its settings are saved.
  EXPECT_NE(Read(PathOf("settings/RenderingOptionsSettings.toml")).find("TurntableDurationValue"),
            std::string::npos);
}

struct RunCase {
  const char* name;
  std::vector<std::string> options;
  std::size_t frames;
  int centiseconds;
  const char* note = "";  // standard error: a note on the run's settings, or nothing
};
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}
const RunCase runData[] = {
    // One second of ticks, the short last one folded into the one before.
    {"OnceOneSecond", {"--duration", "1"}, 29, 100},
    // A loop records one run: the GIF's own loop is the rest.
    {"LoopOneRun", {"--duration", "1", "--loop", "loop"}, 29, 100},
    // Forward and back: both runs, the end pose shown once, the closing start pose not.
    {"BounceOneCycle", {"--duration", "1", "--loop", "bounce"}, 58, 200},
    // A turn that ends elsewhere shows its end pose for one more tick.
    {"QuarterTurn", {"--duration", "1", "--angle", "90"}, 30, 103},
    // The panel's spin boxes take durations from a second up to a minute, angles from a
    // degree: what they made of the value is said.
    {"DurationBoundedByThePanel",
     {"--duration", "90", "--size", "32x24"},
     1765,
     6000,
     "nuvhost: note: --duration 90: a turn takes 1 to 60 s; this recording takes 60 s\n"},
    {"ShortDurationBoundedByThePanel",
     {"--duration", "0.034"},
     29,
     100,
     "nuvhost: note: --duration 0.034: a turn takes 1 to 60 s; this recording takes 1 s\n"},
    {"AngleBoundedByThePanel",
     {"--duration", "1", "--angle", "0"},
     30,
     103,
     "nuvhost: note: --angle 0: a turn is 1 to 360 degrees; this recording turns 1\n"},
};

class RecordRun : public Record, public testing::WithParamInterface<RunCase> {};

TEST_P(RecordRun, FramesAndDelaysOfTheRecordedRuns) {
  const GifInfo gif = Recorded(GetParam().options, GetParam().note);
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.loopCount, 0);
  EXPECT_EQ(gif.delays.size(), GetParam().frames);
  EXPECT_EQ(Sum(gif.delays), GetParam().centiseconds);
  for (int delay : gif.delays) EXPECT_GE(delay, 2) << "viewers show shorter frames for 10 cs";
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordRun, testing::ValuesIn(runData),
                         [](const auto& info) { return std::string(info.param.name); });

// The turntable lives as long as the process: a run that does not ask for a loop mode plays
// once, whatever an earlier run in this process chose.
TEST_F(Record, RunWithoutLoopModePlaysOnceAfterABounce) {
  ASSERT_EQ(Recorded({"--duration", "1", "--loop", "bounce"}).delays.size(), 58u);
  const GifInfo gif = Recorded({"--duration", "1"});
  EXPECT_EQ(gif.delays.size(), 29u);
  EXPECT_EQ(Sum(gif.delays), 100);
}

// Frames coded on worker threads make the very GIF the single-threaded path makes, with or
// without a transparent background, for any number of threads and the default.
TEST_F(Record, SameGifWhateverTheEncodeThreads) {
  for (const std::string background : {"", "transparent"}) {
    std::string first;
    for (const std::string threads : {"1", "3", ""}) {
      std::vector<std::string> options = {"--duration", "2", "--loop", "bounce"};
      if (!threads.empty()) options.insert(options.end(), {"--encode-threads", threads});
      if (!background.empty()) options.insert(options.end(), {"--background", background});
      ASSERT_EQ(Recorded(options).delays.size(), 118u) << threads << " " << background;
      const std::string bytes = Read(PathOf("run.gif"));
      if (first.empty())
        first = bytes;
      else
        EXPECT_TRUE(bytes == first) << "--encode-threads " << threads << " " << background;
    }
  }
}

// Every other format too: the encoders' and the colour conversion's threads, videos of several
// segments coded at once, WebP frames and PNG frames coded on worker threads, make the very
// bytes of one thread (a WebM's identifiers included).
TEST_F(Record, SameOutputOfEveryFormatWhateverTheEncodeThreads) {
  const auto folder = [this](const std::string& path) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%05d.png", i);
      bytes += Read(path + name);
    }
    return bytes;
  };
  for (const std::string output : {"run.mp4", "run.webm", "run.webp", "frames/"}) {
    for (const std::string background : {"", "transparent"}) {
      if (background == "transparent" && output == "run.mp4") continue;
      std::string first;
      for (const std::string threads : {"1", "3", ""}) {
        // Videos past their first segment.
        const bool video = output.ends_with(".mp4") || output.ends_with(".webm");
        std::vector<std::string> words = {"record", "-o",         PathOf(output),   "--size",
                                          "64x48",  "--duration", video ? "3" : "1"};
        if (!threads.empty()) words.insert(words.end(), {"--encode-threads", threads});
        if (!background.empty()) words.insert(words.end(), {"--background", background});
        std::string err;
        ASSERT_EQ(Run(words, &err), 0) << err;
        const std::string bytes =
            output.back() == '/' ? folder(PathOf(output)) : Read(PathOf(output));
        ASSERT_FALSE(bytes.empty()) << output;
        if (first.empty())
          first = bytes;
        else
          EXPECT_TRUE(bytes == first)
              << output << " --encode-threads " << threads << " " << background;
      }
    }
  }
}

// Frames drawn by renderers in processes of their own, several at once, make the very bytes
// one renderer makes: a bounce (whose second run must follow the first's frames), PNG frames
// (which keep every frame), and poses of --frames with more renderers asked for than poses.
// nuvhost runs as a process of its own, as a user runs it: one that drew before (this test's)
// draws every frame itself.
TEST_F(Record, SameOutputWhateverTheRenderThreads) {
  const auto folder = [this](const std::string& path) {
    std::string bytes;
    for (int i = 0; i < 29; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%05d.png", i);
      bytes += Read(path + name);
    }
    return bytes;
  };
  const struct {
    const char* output;
    std::vector<std::string> options;
  } cases[] = {
      {"run.gif", {"--duration", "1", "--loop", "bounce", "--background", "transparent"}},
      {"frames/", {"--duration", "1"}},
      {"poses.webp", {"--frames", "5"}},
  };
  for (const auto& c : cases) {
    std::string first;
    for (const std::string threads : {"1", "3", "8", ""}) {
      std::vector<std::string> words = {"record", "-o", PathOf(c.output), "--size", "64x48"};
      words.insert(words.end(), c.options.begin(), c.options.end());
      if (!threads.empty()) words.insert(words.end(), {"--render-threads", threads});
      words.insert(words.begin(), NUVHOST_BINARY);
      words.insert(words.end(), {"--settings-dir", SettingsDir(), "--modules", NUVHOST_MODULE_DIR});
      ASSERT_EQ(WaitChild(StartChild(words, "", PathOf("child.err"))), 0)
          << c.output << " --render-threads " << threads << ": " << Read(PathOf("child.err"));
      const std::string output = c.output;
      const std::string bytes =
          output.back() == '/' ? folder(PathOf(output)) : Read(PathOf(output));
      ASSERT_FALSE(bytes.empty()) << output;
      if (first.empty())
        first = bytes;
      else
        EXPECT_TRUE(bytes == first) << output << " --render-threads " << threads;
    }
  }
}

// The turntable plays a stored angle or duration as it is, whatever the duration editor or a
// settings file put there: a recording takes one beyond the panel's limits as the nearer limit,
// says so, and leaves the file as it was.
TEST_F(Record, StoredSettingsBeyondThePanelsLimitsAreBoundedForTheRecording) {
  using Notes = std::vector<std::string>;  // "KEY VALUE is beyond ...", each
  const struct {
    const char* name;
    const char* angle;
    const char* duration;
    std::vector<std::string> options;
    std::size_t frames;
    int centiseconds;
    Notes notes;
  } cases[] = {
      {"LongDuration",
       "360.0",
       "1e+08",
       {"--size", "32x24"},
       1765,
       6000,
       Notes{"TurntableDurationValue 1e+08 is beyond the 1 to 60 s of a turn; this recording takes "
             "60 s"}},
      {"ShortDuration",
       "360.0",
       "0.25",
       {},
       29,
       100,
       Notes{"TurntableDurationValue 0.25 is beyond the 1 to 60 s of a turn; this recording takes "
             "1 s"}},
      // A whole turn, whose last pose is the first: not repeated.
      {"HugeAngle",
       "1e30",
       "1.0",
       {},
       29,
       100,
       Notes{"TurntableAngleValue 1e+30 is beyond the 1 to 360 degrees of a turn; this recording "
             "turns 360"}},
      {"TinyAngleAndLongDuration",
       "0.001",
       "600.0",
       {"--size", "32x24"},
       1766,
       6003,
       Notes{"TurntableAngleValue 0.001 is beyond the 1 to 360 degrees of a turn; this recording "
             "turns 1",
             "TurntableDurationValue 600 is beyond the 1 to 60 s of a turn; this recording takes "
             "60 s"}},
      // Not a number: the turntable's own default, a whole turn.
      {"AngleNotANumber", "nan", "1.0", {}, 29, 100, {}},
      // A duration given for the run is the run's; the stored angle is still bounded.
      {"DurationGiven",
       "720.0",
       "1e+08",
       {"--duration", "1"},
       29,
       100,
       Notes{"TurntableAngleValue 720 is beyond the 1 to 360 degrees of a turn; this recording "
             "turns 360"}},
  };
  for (const auto& c : cases) {
    const std::string stored =
        std::string("TurntableAmbienceLinked = 0\nTurntableAngleValue = ") + c.angle +
        "\nTurntableClockwiseValue = 0\nTurntableDurationValue = " + c.duration + "\n";
    const std::string file = Write("settings/RenderingOptionsSettings.toml", stored);
    std::string said;
    for (const std::string& note : c.notes)
      said.append("nuvhost: note: ")
          .append(file)
          .append(": ")
          .append(note)
          .append(" (the stored value stays)\n");
    // A process each: a process reads its settings once.
    std::vector<std::string> words = {
        NUVHOST_BINARY, "record",         "-o",          PathOf("run.gif"), "--size",
        "96x72",        "--settings-dir", SettingsDir(), "--modules",       NUVHOST_MODULE_DIR};
    words.insert(words.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(WaitChild(StartChild(words, "", PathOf("err.txt"))), 0) << c.name;
    EXPECT_EQ(Read(PathOf("err.txt")), said) << c.name;
    const GifInfo gif = ReadGif(PathOf("run.gif"));
    EXPECT_EQ(gif.delays.size(), c.frames) << c.name;
    EXPECT_EQ(Sum(gif.delays), c.centiseconds) << c.name;
    if (!c.notes.empty()) {
      EXPECT_EQ(Read(file), stored) << c.name;
    }
  }
}

TEST_F(Record, FolderGetsNumberedPngFramesOfThisRunOnly) {
  const std::string folder = PathOf("frames") + "/";
  std::filesystem::create_directories(folder);
  Write("frames/frame_00040.png", "left by a longer run");
  std::string err;
  ASSERT_EQ(Run({"record", "-o", folder, "--size", "64x48", "--duration", "1"}, &err), 0) << err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 29u);
  EXPECT_EQ(names.front(), "frame_00000.png");
  EXPECT_EQ(names.back(), "frame_00028.png");
  EXPECT_EQ(Read(folder + "frame_00000.png").substr(1, 3), "PNG");
}

TEST_F(Record, OutputThatCannotBeWrittenIsOneLineAndNothingIsLeft) {
  Write("file", "not a folder");
  const std::string path = PathOf("file/run.gif");
  std::string err;
  EXPECT_EQ(Run({"record", "-o", path}, &err), 1);
  EXPECT_EQ(err.rfind("nuvhost: " + path + ": cannot ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(Read(PathOf("file")), "not a folder");
}

// A GIF into folders that do not exist yet is handled as PNG frames are: they are made.
TEST_F(Record, MissingFoldersAreMadeForAGifAsForFrames) {
  std::string err;
  ASSERT_EQ(
      Run({"record", "-o", PathOf("new/sub/run.gif"), "--size", "32x24", "--duration", "1"}, &err),
      0)
      << err;
  EXPECT_EQ(ReadGif(PathOf("new/sub/run.gif")).delays.size(), 29u);
}

TEST_F(Record, EarlierGifStaysWhenTheRunFails) {
  Write("run.gif", "an earlier recording");
  // The output is begun before the session; the module is not found after.
  const std::vector<std::string> words = {
      "record",      "-o",        PathOf("run.gif"),   "--settings-dir",
      SettingsDir(), "--modules", PathOf("no-modules")};
  testing::internal::CaptureStderr();
  EXPECT_EQ(HostApplication::Run(words), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("libNUVRbaTurntable.so: not found"), std::string::npos) << err;
  EXPECT_EQ(Read(PathOf("run.gif")), "an earlier recording");
  EXPECT_FALSE(std::filesystem::exists(PathOf("run.gif.part")));
}

}  // namespace
}  // namespace nuvhost
