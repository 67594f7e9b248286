// `nuvhost record` to MP4, WebM and animated WebP: what ffprobe and the decoders read back
// (codec, pixels, frame count, frame rate, durations, size, alpha), the seamless loop, the
// videos sent to a FIFO, and how close each WebP frame stays to its own picture.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "PlayFixture.h"
#include "encode/WebPSink.h"
#include "record/RecordOutput.h"

namespace nuvhost {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 4;

class RecordEncoded : public PlayFixture {
 protected:
  // Runs a program found on the PATH with its standard output into `out`; its exit status, or
  // -1 when it could not be started.
  int Spawn(std::vector<std::string> words, const std::string& out) const {
    return WaitChild(StartChild(std::move(words), out, PathOf("tool.err")));
  }

  // What ffprobe reads of the video stream and the container, key by key.
  std::map<std::string, std::string> Probe(const std::string& path) const {
    std::map<std::string, std::string> values;
    const std::string out = PathOf("probe.txt");
    const int status =
        Spawn({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
               // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one value, cut for width
               "stream=codec_name,pix_fmt,width,height,r_frame_rate,avg_frame_rate,"
               "nb_read_frames:stream_tags=alpha_mode:format=duration",
               "-of", "default=noprint_wrappers=1", path},
              out);
    EXPECT_EQ(status, 0) << Read(PathOf("tool.err"));
    std::istringstream lines(Read(out));
    for (std::string line; std::getline(lines, line);)
      if (const auto equals = line.find('='); equals != std::string::npos)
        values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
  }

  // Every frame decoded to RGBA, one after the other, each once however long it shows (libvpx's
  // own decoder reads VP9's alpha).
  std::string Decoded(const std::string& path, bool vp9) const {
    std::vector<std::string> words = {"ffmpeg", "-v", "error", "-nostdin"};
    if (vp9) words.insert(words.end(), {"-c:v", "libvpx-vp9"});
    words.insert(words.end(), {"-i", path, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                               "rgba", "-"});
    const std::string out = PathOf("frames.rgba");
    EXPECT_EQ(Spawn(words, out), 0) << Read(PathOf("tool.err"));
    return Read(out);
  }

  void SetUp() override {
    PlayFixture::SetUp();
    if (Spawn({"ffprobe", "-version"}, PathOf("version.txt")) != 0)
      GTEST_SKIP() << "ffprobe (Debian's ffmpeg) is not installed";
  }

  void Record(const std::string& output, std::vector<std::string> options) const {
    std::vector<std::string> words = {"record", "-o", output, "--size", "96x72"};
    words.insert(words.end(), options.begin(), options.end());
    std::string err;
    ASSERT_EQ(Run(words, &err), 0) << err;
    EXPECT_EQ(err, "");
  }
};

const struct VideoCase {
  const char* name;
  const char* output;
  std::vector<std::string> options;
  const char* codec;
  std::size_t frames;  // as many as the GIF of the same run has
  int runMs;           // what the GIF's delays add up to
  bool transparent;
} videoCases[] = {
    {"Mp4OneTurn", "run.mp4", {"--duration", "1"}, "h264", 29, 1000, false},
    // The frame before the turn back shows for two ticks, as long as it does in the GIF.
    {"Mp4BackAndForth",
     "run.mp4",
     {"--duration", "1", "--loop", "bounce"},
     "h264",
     58,
     2000,
     false},
    {"Mp4LowestQuality", "run.mp4", {"--duration", "1", "--quality", "0"}, "h264", 29, 1000, false},
    {"WebMQuarterTurn", "run.webm", {"--duration", "1", "--angle", "90"}, "vp9", 30, 1034, false},
    {"WebMTransparent",
     "run.webm",
     {"--duration", "1", "--background", "transparent"},
     "vp9",
     29,
     1000,
     true},
    // Past a segment of the video: closed segments coded apart, muxed one after the other, the
    // frame before the turn back in the middle one.
    {"Mp4BackAndForthOverSegments",
     "run.mp4",
     {"--duration", "3", "--loop", "bounce"},
     "h264",
     176,
     6000,
     false},
    {"WebMTransparentOverSegments",
     "run.webm",
     {"--duration", "3", "--background", "transparent"},
     "vp9",
     88,
     3000,
     true},
};

class RecordVideo : public RecordEncoded, public testing::WithParamInterface<VideoCase> {};

TEST_P(RecordVideo, ReadsBackAtTheTicksFrameRateWithTheGifsFrames) {
  const VideoCase& c = GetParam();
  const std::string path = PathOf(c.output);
  Record(path, c.options);
  auto probe = Probe(path);
  EXPECT_EQ(probe["codec_name"], c.codec);
  EXPECT_EQ(probe["pix_fmt"], "yuv420p");
  // VP9's alpha is a second picture beside the colours, which the container flags.
  EXPECT_EQ(probe["TAG:alpha_mode"], c.transparent ? "1" : "");
  EXPECT_EQ(probe["width"], std::to_string(kWidth));
  EXPECT_EQ(probe["height"], std::to_string(kHeight));
  // One frame per 34 ms tick.
  EXPECT_EQ(probe["r_frame_rate"], "500/17");
  // The average too where every frame shows one tick; where one shows two (the turn back), the
  // MP4 stream's own duration counts that second tick or not by how the encoder ordered its
  // frames, so only the file's duration below is held to the run's time.
  if (std::lround(c.runMs / 34.) == static_cast<long>(c.frames)) {
    EXPECT_EQ(probe["avg_frame_rate"], "500/17");
  }
  EXPECT_EQ(probe["nb_read_frames"], std::to_string(c.frames));
  // The run's time, to the tick.
  EXPECT_NEAR(std::stod(probe["duration"]), 0.034 * std::round(c.runMs / 34.), 0.0005);

  // An MP4 file starts with its index, so that a player on the web can begin before the end.
  if (std::string(c.codec) == "h264") {
    const std::string bytes = Read(path);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    // The encoder's note of its settings once, however many segments.
    const std::string note = "x264 - core";
    const auto first = bytes.find(note);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find(note, first + 1), std::string::npos);
  }

  const std::string frames = Decoded(path, std::string(c.codec) == "vp9");
  ASSERT_EQ(frames.size(), c.frames * kFrameBytes);
  // The loop is seamless: the last frame is not the first again.
  EXPECT_NE(frames.substr(0, kFrameBytes), frames.substr(frames.size() - kFrameBytes));
  // The top left corner is background.
  EXPECT_EQ(static_cast<unsigned char>(frames[3]), c.transparent ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordVideo, testing::ValuesIn(videoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --frames: a video holds its poses alone, each shown for its share of the duration, to the
// tick; 72 of them over more than one segment of the video, every one decoded.
TEST_F(RecordEncoded, VideosOfPosesHoldThemForTheDuration) {
  for (const char* output : {"poses.mp4", "poses.webm"}) {
    for (const int poses : {4, 72}) {
      const int ms = poses == 4 ? 2000 : 10000;
      Record(PathOf(output),
             {"--frames", std::to_string(poses), "--duration", std::to_string(ms / 1000)});
      auto probe = Probe(PathOf(output));
      EXPECT_EQ(probe["nb_read_frames"], std::to_string(poses)) << output;
      EXPECT_NEAR(std::stod(probe["duration"]), 0.034 * std::round(ms / 34.), 0.0005) << output;
      EXPECT_EQ(Decoded(PathOf(output), false).size(), poses * kFrameBytes) << output;
    }
  }
}

// An animated WebP as a browser reads it.
struct WebPInfo {
  bool ok = false;
  int width = 0;
  int height = 0;
  int loopCount = -1;
  std::vector<int> durations;  // ms
  std::vector<std::string> frames;
};

WebPInfo ReadWebP(const std::string& bytes) {
  WebPInfo info;
  WebPData data = {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return info;
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return info;
  WebPAnimInfo anim;
  if (WebPAnimDecoderGetInfo(decoder, &anim)) {
    info.ok = true;
    info.width = static_cast<int>(anim.canvas_width);
    info.height = static_cast<int>(anim.canvas_height);
    info.loopCount = static_cast<int>(anim.loop_count);
    int before = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
      std::uint8_t* pixels = nullptr;
      int timestamp = 0;
      if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
        info.ok = false;
        break;
      }
      info.durations.push_back(timestamp - before);
      before = timestamp;
      info.frames.emplace_back(reinterpret_cast<const char*>(pixels),
                               std::size_t{anim.canvas_width} * anim.canvas_height * 4);
    }
  }
  WebPAnimDecoderDelete(decoder);
  return info;
}

const struct WebPCase {
  const char* name;
  std::vector<std::string> options;
  std::size_t frames;
  int totalMs;
  bool transparent;
  int firstMs = 34;
} webpCases[] = {
    {"OneTurn", {"--duration", "1"}, 29, 1000, false},
    {"TransparentBackAndForth",
     {"--duration", "1", "--loop", "bounce", "--background", "transparent"},
     58,
     2000,
     true},
    {"FivePoses", {"--frames", "5", "--duration", "2"}, 5, 2000, false, 400},
    {"QuarterTurnBestQuality",
     {"--duration", "1", "--angle", "90", "--quality", "100"},
     30,
     1034,
     false},
};

class RecordWebP : public RecordEncoded, public testing::WithParamInterface<WebPCase> {};

TEST_P(RecordWebP, LoopsForeverWithTheGifsFramesAndDelaysInMilliseconds) {
  const WebPCase& c = GetParam();
  Record(PathOf("run.webp"), c.options);
  const WebPInfo webp = ReadWebP(Read(PathOf("run.webp")));
  ASSERT_TRUE(webp.ok);
  EXPECT_EQ(webp.width, kWidth);
  EXPECT_EQ(webp.height, kHeight);
  EXPECT_EQ(webp.loopCount, 0);
  ASSERT_EQ(webp.frames.size(), c.frames);
  EXPECT_EQ(std::accumulate(webp.durations.begin(), webp.durations.end(), 0), c.totalMs);
  // The ticks of the turn (or the share of a pose), to the millisecond.
  EXPECT_EQ(webp.durations.front(), c.firstMs);
  EXPECT_NE(webp.frames.front(), webp.frames.back());
  EXPECT_EQ(static_cast<unsigned char>(webp.frames.front()[3]), c.transparent ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordWebP, testing::ValuesIn(webpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// How far a decoded frame is from the picture it was made of, in levels of R, G and B: the
// mean, and the largest (alpha too). Pixels transparent in both have no colour to compare.
struct FrameError {
  double mean = 0.;
  int largest = 0;
};

FrameError ErrorOf(const std::string& decoded, const std::vector<std::uint8_t>& picture) {
  FrameError error;
  if (decoded.size() != picture.size()) return {1e9, 256};
  double sum = 0.;
  for (std::size_t at = 0; at < picture.size(); at += 4) {
    if (decoded[at + 3] == 0 && picture[at + 3] == 0) continue;
    for (std::size_t c = 0; c < 4; ++c) {
      const int off = std::abs(static_cast<unsigned char>(decoded[at + c]) - picture[at + c]);
      if (c < 3) sum += off;
      error.largest = std::max(error.largest, off);
    }
  }
  error.mean = sum / (static_cast<double>(picture.size()) * 0.75);
  return error;
}

// Every frame of a WebP is as close to its own picture as the first is to its own: errors do
// not build up through the loop. `pictures`: what was recorded, one per frame.
void ExpectEachFrameAsCloseAsTheFirst(const WebPInfo& webp,
                                      const std::vector<std::vector<std::uint8_t>>& pictures) {
  ASSERT_TRUE(webp.ok);
  ASSERT_EQ(webp.frames.size(), pictures.size());
  const FrameError first = ErrorOf(webp.frames.front(), pictures.front());
  std::size_t worstMean = 0, worstLargest = 0;
  std::vector<FrameError> errors;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    errors.push_back(ErrorOf(webp.frames[i], pictures[i]));
    if (errors[i].mean > errors[worstMean].mean) worstMean = i;
    if (errors[i].largest > errors[worstLargest].largest) worstLargest = i;
  }
  // Half a level at least, for a first frame coded all but exactly.
  EXPECT_LE(errors[worstMean].mean, 1.5 * std::max(first.mean, 0.5))
      << "frame " << worstMean << " against the first's " << first.mean;
  EXPECT_LE(errors[worstLargest].largest, 40) << "frame " << worstLargest;
}

constexpr int kRampWidth = 64;
constexpr int kRampHeight = 48;

// A smooth ramp that brightens by two levels a frame, too little from one frame to the next to
// be coded, with a darker marker moving along the top so that no frame is the one before. With
// a transparent background the ramp is a disc.
std::vector<std::uint8_t> Ramp(int frame, bool transparent) {
  std::vector<std::uint8_t> rgba(std::size_t{kRampWidth} * kRampHeight * 4);
  for (int y = 0; y < kRampHeight; ++y) {
    for (int x = 0; x < kRampWidth; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kRampWidth + x) * 4];
      const bool marker = y < 6 && x >= frame % 58 && x < frame % 58 + 6;
      const bool outside = transparent && std::hypot(x - 32, y - 26) > 21;
      const int level = 40 + x + 2 * frame;
      p[0] = static_cast<std::uint8_t>(marker ? level - 30 : level);
      p[1] = static_cast<std::uint8_t>(level * 3 / 4);
      p[2] = 90;
      p[3] = outside && !marker ? 0 : 255;
    }
  }
  return rgba;
}

// At the default quality, each frame keeps to its own picture while the ramp slowly changes
// (a lossy frame written as what differs from the frame before shows stale pixels that drift
// further off with every frame), opaque or on a transparent background.
TEST_F(PlayFixture, WebPFramesKeepToTheirOwnPicturesAsTheySlowlyChange) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    const std::string path = PathOf("ramp.webp");
    std::vector<std::vector<std::uint8_t>> pictures;
    {
      encode::WebPSink sink(path, kRampWidth, kRampHeight, transparent,
                            RecordOutput::kDefaultQuality);
      for (int i = 0; i < 60; ++i) {
        pictures.push_back(Ramp(i, transparent));
        ASSERT_TRUE(sink.AddFrame(pictures.back(), 34)) << sink.Error();
      }
      ASSERT_TRUE(sink.Finish()) << sink.Error();
    }
    ExpectEachFrameAsCloseAsTheFirst(ReadWebP(Read(path)), pictures);
  }
}

// Frames that change nothing lengthen the one before, within a WebP frame's longest duration
// (24 bits of milliseconds); a run of one frame is a still picture of it.
TEST_F(PlayFixture, WebPFramesThatChangeNothingLengthenTheOneBefore) {
  const struct {
    const char* name;
    std::vector<int> pictures;  // frame by frame, which ramp
    int delayMs;
    std::vector<int> durations;
  } cases[] = {
      {"Repeated", {0, 0, 0, 5, 5}, 34, {102, 68}},
      {"TooLongTogether", {0, 0}, 10'000'000, {10'000'000, 10'000'000}},
      {"OneFrame", {7}, 34, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("still.webp");
    {
      encode::WebPSink sink(path, kRampWidth, kRampHeight, false, RecordOutput::kDefaultQuality);
      for (const int picture : c.pictures)
        ASSERT_TRUE(sink.AddFrame(Ramp(picture, false), c.delayMs)) << sink.Error();
      ASSERT_TRUE(sink.Finish()) << sink.Error();
    }
    const WebPInfo webp = ReadWebP(Read(path));
    ASSERT_TRUE(webp.ok);
    EXPECT_EQ(webp.durations, c.durations);
    ASSERT_FALSE(webp.frames.empty());
    EXPECT_LE(ErrorOf(webp.frames.back(), Ramp(c.pictures.back(), false)).largest, 40);
  }
}

// A smooth-shaded sphere: its shading barely changes as it turns.
std::string SphereObj() {
  constexpr int kRings = 24;
  constexpr int kSegments = 48;
  std::ostringstream obj;
  for (int i = 0; i <= kRings; ++i) {
    for (int j = 0; j < kSegments; ++j) {
      const double theta = M_PI * i / kRings, phi = 2. * M_PI * j / kSegments;
      const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi),
                   z = std::cos(theta);
      // On a unit sphere the normal is the point itself.
      obj << "v " << x << ' ' << y << ' ' << z << "\nvn " << x << ' ' << y << ' ' << z << '\n';
    }
  }
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSegments; ++j) {
      const int a = i * kSegments + j + 1, b = i * kSegments + (j + 1) % kSegments + 1;
      const int c = a + kSegments, d = b + kSegments;
      for (const auto& corners : {std::array{a, c, d}, std::array{a, d, b}}) {
        obj << 'f';
        for (const int corner : corners) obj << ' ' << corner << "//" << corner;
        obj << '\n';
      }
    }
  }
  return obj.str();
}

// A whole turn of a smooth model to WebP: every frame as close to the PNG frame of the same run
// as the first is, and no pixel far off, up to the seam.
TEST_F(PlayFixture, WebPOfAWholeTurnKeepsEachFrameToItsPngFrame) {
  const std::string model = Write("sphere.obj", SphereObj());
  for (const char* output : {"turn.webp", "frames/"}) {
    std::string err;
    ASSERT_EQ(
        Run({"record", model, "-o", PathOf(output), "--size", "96x72", "--no-grid", "--no-axes"},
            &err),
        0)
        << err;
  }
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int i = 0;; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/frame_%05d.png", i);
    Png png = ReadPng(PathOf(name));
    if (png.rgba.empty()) break;
    pictures.push_back(std::move(png.rgba));
  }
  ASSERT_EQ(pictures.size(), 294u) << "a 10-second turn";
  ExpectEachFrameAsCloseAsTheFirst(ReadWebP(Read(PathOf("turn.webp"))), pictures);
}

// A FIFO takes a video as it is made: the MP4 in fragments (it cannot go back for its index),
// the WebM without its seek index; the WebP whole at the end. Each reads back complete.
TEST_F(RecordEncoded, FifoGetsEachFormatWhole) {
  for (const char* name : {"stream.mp4", "stream.webm", "stream.webp"}) {
    SCOPED_TRACE(name);
    const std::string fifo = PathOf(name);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string sent;
    std::thread reader([&] {
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      char chunk[65536];
      for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        sent.append(chunk, static_cast<std::size_t>(n));
      ::close(fd);
    });
    std::string err;
    const int status = Run({"record", "-o", fifo, "--size", "96x72", "--duration", "1"}, &err);
    // A run that failed before it opened the FIFO leaves the reader waiting for a writer.
    const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (unblock >= 0) ::close(unblock);
    reader.join();
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(err, "");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    const std::string copy = Write(std::string("sent-") + name, sent);
    if (std::string(name).ends_with(".webp")) {
      EXPECT_EQ(ReadWebP(sent).frames.size(), 29u);
    } else {
      auto probe = Probe(copy);
      EXPECT_EQ(probe["nb_read_frames"], "29");
      EXPECT_EQ(probe["r_frame_rate"], "500/17");
    }
  }
}

// What a run stopped by a signal says of its output: a video streamed so far is cut short; a
// WebP, sent only when whole, and a file, put in place only when whole, are not written.
TEST_F(RecordEncoded, StoppedRunSaysWhatWasSent) {
  const struct {
    const char* name;
    bool fifo;
    const char* expected;  // after the path
  } cases[] = {
      {"stream.mp4", true,
       ": the run was stopped by SIGINT after 2 frames; the MP4 video sent is "
       "cut short"},
      {"stream.webm", true,
       ": the run was stopped by SIGINT after 2 frames; the WebM video sent is "
       "cut short"},
      {"stream.webp", true, ": not written, the run was stopped by SIGINT"},
      {"run.mp4", false, ": not written, the run was stopped by SIGINT"},
  };
  const std::vector<std::uint8_t> frame(std::size_t{32} * 24 * 4, 128);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    int reader = -1;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      // A reader first, so that the output opens without waiting.
      reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
    }
    {
      RecordOutput output(path, 32, 24);
      ASSERT_TRUE(output.AddFrame(frame, 34)) << output.Error();
      ASSERT_TRUE(output.AddFrame(frame, 34)) << output.Error();
      EXPECT_EQ(output.Stopped("SIGINT"), path + c.expected);
    }
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(std::filesystem::exists(path), c.fifo) << "a stopped file is left in place";
  }
}

// A file that cannot be written whole (here over the limit on a file's size, as on a full disk)
// fails the run in one line naming it and why; the earlier file stays and no temporary is left.
TEST_F(RecordEncoded, FileThatCannotBeWrittenFailsAndLeavesTheEarlierOne) {
  for (const char* name : {"run.mp4", "run.webm", "run.webp"}) {
    SCOPED_TRACE(name);
    const std::string path = Write(name, "an earlier recording");
    std::string err;
    int status = 0;
    {
      const FileSizeLimit limit(3000);
      status = Run({"record", "-o", path, "--size", "96x72", "--duration", "1"}, &err);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.rfind("nuvhost: " + path + ": cannot write the file (File too large)", 0), 0u)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(Read(path), "an earlier recording");
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

}  // namespace
}  // namespace nuvhost
