// `nuvhost record` against the clock: the time a 10-second turn of the built-in scene at 640x480
// takes to record, to a GIF and to numbered PNGs, per second of turn (a GIF with its frames coded
// on the recording thread alone and on worker threads, also at 1920x1080), and the time of one
// redraw of the viewer (the frame the renderer draws for the main viewpoint) as a share of the
// turntable's 34 ms tick, each on the clock and in CPU time; and a 2-second turn of a generated
// model of 1 M and of 4 M triangles, import included, whose times may grow at most
// kModelGrowthBound times for the four times the triangles, and whose peak memory per triangle
// has a bound at 4 M. A figure is the best of its repeats
// (the one the machine's other work disturbed least; for a redraw's CPU time, the median) and
// reports an error above its bound. Each recording runs in a process of its own, as `nuvhost
// record` does (its renderers are forked from it, which a process that drew before cannot do).
// At the machine's speed: a GIF with the default renderers and coders against one of each,
// every other format against the GIF, in one run; 1080p and a 1 M-triangle model against the
// time the turn plays; our MP4 coder against the ffmpeg command line coding the PNG frames of
// the same run; each ratio checked where the load average leaves kFreeProcessors free.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GridModel.h"
#include "InOwnProcess.h"
#include "NUVViewer.h"
#include "TempDir.h"
#include "core/CommandLine.h"
#include "core/HostError.h"
#include "encode/GifWriter.h"
#include "encode/VideoSink.h"
#include "model/TextureReader.h"
#include "player/PlayerRun.h"
#include "record/FrameRenderers.h"
#include "record/RecordCommand.h"
#include "record/RunFrames.h"

namespace {

using nuvhost::Invocation;

const double kTickMs = 34.;

// Two bounds per figure. The CPU time of the thread that records (the turn, the GL calls, the
// read-back and the encoding; the renderer's worker threads not included) moves little with
// the machine's other work: its bounds are about 1.6 times the figures of the reference machine
// (README), so that a recording or a redraw that does twice the work fails. The time on the
// clock keeps the product's own limits: a GIF recorded faster than the turn plays, a redraw
// within half a tick.
const double kGifCpuBound = 0.37;     // CPU seconds per second of turn, measured 0.19 to 0.23
const double kPngCpuBound = 1.25;     // measured 0.67 to 0.77
const double kRedrawCpuBound = 0.04;  // share of the tick, measured 0.023 to 0.029
const double kGifClockBound = 1.;
const double kRedrawClockBound = 0.5;
// A GIF whose frames are coded on worker threads while the next are drawn: at most half the
// time of one thread doing it all, on a machine with this many hardware threads.
const double kThreadedShareBound = 0.5;
const unsigned kThreadsForTheRatio = 4;

// The goal for a 4 M-triangle model against a 1 M one: measured 1.8 in CPU time (2.0 on the
// clock) on the reference machine (README), the 4 M model being drawn from its coarser copy
// (its triangles are finer than the samples; the 1 M model's are not). Twice the large model's
// work would take it past the bound.
const double kModelGrowthBound = 3.;
// The peak resident memory of the recording process per triangle of the 4 M model (the scene
// while the GL takes it): measured 121 bytes on the reference machine (this process, which
// recorded the 1 M model before; a `nuvhost record` of its own peaks at 105, its importer's
// process at 69); twice that fails.
const double kModelPeakBound = 240.;

const int kRedrawWarmUp = 5;  // the first redraws build the renderer's state

// The recording at the machine's speed: a 10-second GIF at 640x480 with the default renderers
// and coders in at most this share of the time of one renderer and one coder; PNG frames, WebP,
// WebM and MP4 each within this many times the GIF's time in the same run; 1920x1080 and a
// 1 M-triangle model within these shares of the time the turn plays. Checked only where the
// load average leaves this many processors free, as the goals are for such a machine.
const double kParallelShareBound = 0.35;
const double kFormatOverGifBound = 1.5;
const double kFullHdClockBound = 0.3;
const double kMillionClockBound = 2.;
const double kFreeProcessors = 8.;
// Our MP4 coder given the frames from memory against ffmpeg's command line coding the same
// frames from PNG files with the same encoder and quality.
const double kMp4OverFfmpegBound = 1.1;

double ClockS() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuS() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The best (smallest) of the values seen, 0 before the first.
struct Best {
  double value = 0.;
  void See(double v) {
    if (value == 0. || v < value) value = v;
  }
};

// Reports the error of a figure above its bound; true when it was.
bool AboveBound(benchmark::State& state, const char* what, double figure, double bound) {
  if (figure <= bound) return false;
  const std::string message = std::string(what) + " " + std::to_string(figure) +
                              ", above its bound " + std::to_string(bound);
  state.SkipWithError(message.c_str());
  return true;
}

// What a recording in a process of its own measured.
struct RecordFigures {
  double clockS = 0.;      // on the clock
  double threadCpuS = 0.;  // CPU time of the thread that records
  double cpuS = 0.;        // of every process of the recording (its renderers', importer's)
  double recordedMs = 0.;
  int frames = 0;
  double peakBytes = 0.;       // of the recording's own process
  double childPeakBytes = 0.;  // of the largest of its child processes
  char error[512] = {};
};

double ProcessCpuS();

RecordFigures RecordInOwnProcess(const Invocation& invocation) {
  return InOwnProcess<RecordFigures>([&] {
    RecordFigures figures;
    nuvhost::RecordCommand command(invocation);
    command.ShowProgress(false);
    const double start = ClockS(), threadStart = ThreadCpuS(), cpuStart = ProcessCpuS();
    try {
      command.Run();
    } catch (const nuvhost::HostError& error) {
      std::snprintf(figures.error, sizeof figures.error, "%s", error.what());
      return figures;
    }
    figures.clockS = ClockS() - start;
    figures.threadCpuS = ThreadCpuS() - threadStart;
    figures.cpuS = ProcessCpuS() - cpuStart;
    figures.recordedMs = command.RecordedMs();
    figures.frames = command.Frames();
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    figures.peakBytes = static_cast<double>(self.ru_maxrss) * 1024.;
    figures.childPeakBytes = static_cast<double>(children.ru_maxrss) * 1024.;
    return figures;
  });
}

// The processors the load average leaves free, shown; true when they are at least `needed`.
bool FreeProcessors(benchmark::State& state, double needed) {
  double load[1] = {0.};
  const auto processors = static_cast<double>(std::thread::hardware_concurrency());
  const double free = ::getloadavg(load, 1) == 1 ? processors - load[0] : 0.;
  state.counters["free_processors"] = free;
  return free >= needed;
}

// A ratio checked against its bound where the processors are free, else shown with why not.
void CheckWhereFree(benchmark::State& state, bool free, const char* what, double figure,
                    double bound) {
  if (free) {
    // Shown too, as a benchmark that fails shows no counters.
    std::printf("record: %s %.3f (bound %.2f)\n", what, figure, bound);
    AboveBound(state, what, figure, bound);
    return;
  }
  std::printf(
      "record: %s %.3f (bound %.2f) not checked: the load average leaves fewer than %.0f "
      "processors free\n",
      what, figure, bound, kFreeProcessors);
}

// Runs a program found on the PATH, its output and errors to /dev/null; its time on the clock,
// or a negative number when it could not run or failed.
double RunTimedS(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double start = ClockS();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1.;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const double spent = ClockS() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? spent : -1.;
}

// A scratch folder with a settings folder; false, the benchmark skipped, when it cannot be made.
bool MakeScratch(benchmark::State& state, nuvtestsupport::TempDir& scratch) {
  if (!scratch.Make("record_bench")) {
    state.SkipWithError(scratch.Error().c_str());
    return false;
  }
  std::filesystem::create_directories(scratch.PathOf("settings"));
  return true;
}

Invocation RecordInvocation(const std::string& dir, const std::string& output,
                            const std::vector<std::string>& more = {}) {
  std::vector<std::string> words = {
      "record", "-o", output, "--settings-dir", dir + "/settings", "--modules", NUVHOST_MODULE_DIR};
  words.insert(words.end(), more.begin(), more.end());
  return nuvhost::CommandLine::Parse(words);
}

// Whether the machine has the processors for the coding threads besides its other work: at
// least kThreadsForTheRatio, and a load average that leaves the default threads free. Where
// other programs take the processors, the threads wait for them, and the ratio measures the
// machine's load rather than the recording.
bool RoomForTheWorkers(benchmark::State& state) {
  const unsigned processors = std::thread::hardware_concurrency();
  double load[1] = {0.};
  if (processors < kThreadsForTheRatio || ::getloadavg(load, 1) != 1) return false;
  state.counters["load_average"] = load[0];
  return load[0] + nuvhost::encode::GifWriter::DefaultThreads() <= static_cast<double>(processors);
}

// The best seconds per second of turn of a GIF coded on the calling thread alone, by image
// height, for the ratio of the threaded run that follows it.
double singleThreadBest[2] = {0., 0.};

// Seconds of recording per second of turn, on the clock and in CPU time: the best of the
// repeats (and the mean on the clock). Arguments: numbered PNGs rather than a GIF; the threads
// that code the GIF's frames (0: the default, as many as the hardware has, capped); 1080 for a
// 1920x1080 turn rather than 640x480. A threaded GIF also reports its time as a share of the
// single-threaded one measured before it (speedup: the inverse), bounded at 640x480 where the
// machine has the threads for it and is not taken by other work.
void BM_RecordTenSecondTurn(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  if (!MakeScratch(state, scratch)) return;
  const std::string& dir = scratch.Path();
  const bool folder = state.range(0) == 1;
  const int threads = static_cast<int>(state.range(1));
  const bool fullHd = state.range(2) == 1080;
  std::vector<std::string> more;
  if (!folder && threads > 0) more = {"--encode-threads", std::to_string(threads)};
  if (fullHd) more.insert(more.end(), {"--size", "1920x1080"});
  const Invocation invocation =
      RecordInvocation(dir, dir + (folder ? "/frames/" : "/turn.gif"), more);
  // Before the runs, whose own threads would count.
  const bool room = RoomForTheWorkers(state);
  Best best, cpu;
  double spentS = 0., recordedS = 0.;
  int frames = 0;
  for (auto _ : state) {
    const RecordFigures figures = RecordInOwnProcess(invocation);
    if (figures.error[0] != '\0') {
      state.SkipWithError(figures.error);
      break;
    }
    const double recorded = figures.recordedMs / 1000.;
    if (!(recorded > 0.)) {
      state.SkipWithError("record recorded no time of the turn");
      break;
    }
    best.See(figures.clockS / recorded);
    cpu.See(figures.threadCpuS / recorded);
    spentS += figures.clockS;
    recordedS += recorded;
    frames = figures.frames;
  }
  scratch.Remove();
  if (state.error_occurred()) return;
  state.counters["frames"] = frames;
  state.counters["turn_s"] = recordedS / static_cast<double>(state.iterations());
  state.counters["s_per_turn_s"] = best.value;
  state.counters["s_per_turn_s_mean"] = spentS / recordedS;
  state.counters["cpu_s_per_turn_s"] = cpu.value;
  double ratio = 0.;
  if (!folder && threads == 1) singleThreadBest[fullHd ? 1 : 0] = best.value;
  if (!folder && threads != 1 && singleThreadBest[fullHd ? 1 : 0] > 0.) {
    ratio = best.value / singleThreadBest[fullHd ? 1 : 0];
    state.counters["share_of_one_thread"] = ratio;
    state.counters["encode_threads"] = nuvhost::encode::GifWriter::DefaultThreads();
  }
  // 1080p on the clock only, with the default renderers and coders.
  if (fullHd) {
    if (threads == 0)
      CheckWhereFree(state, FreeProcessors(state, kFreeProcessors),
                     "1920x1080 seconds per second of turn", best.value, kFullHdClockBound);
    return;
  }
  if (AboveBound(state, "CPU seconds per second of turn", cpu.value,
                 folder ? kPngCpuBound : kGifCpuBound))
    return;
  // Numbered PNGs (zlib at its default level) have no limit of the product on the clock.
  if (folder) return;
  if (AboveBound(state, "seconds per second of turn", best.value, kGifClockBound)) return;
  if (ratio > 0. && room)
    AboveBound(state, "threaded GIF's time as a share of one thread's", ratio, kThreadedShareBound);
}
BENCHMARK(BM_RecordTenSecondTurn)
    ->ArgNames({"png_frames", "encode_threads", "height"})
    ->Args({0, 1, 480})
    ->Args({0, 0, 480})
    ->Args({1, 0, 480})
    ->Args({0, 1, 1080})
    ->Args({0, 0, 1080})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// CPU seconds of this process (every thread of it, the renderer's included) and of its children
// that have ended (the importer's).
double ProcessCpuS() {
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
         seconds(children.ru_stime);
}

// Seconds to record a 2-second turn of a model of state.range(0) triangles, from reading the
// model to the last frame of the GIF, on the clock and in CPU time: the best of the repeats.
// The 4 M run, after the 1 M one, checks how much longer it took; the bound is on the CPU time,
// which the machine's other work moves far less than the time on the clock (shown too).
void BM_RecordModelTurn(benchmark::State& state) {
  static double oneMillionS = 0., oneMillionCpuS = 0.;
  const long triangles = state.range(0);
  nuvtestsupport::TempDir scratch;
  if (!MakeScratch(state, scratch)) return;
  const std::string& dir = scratch.Path();
  const std::string model = dir + "/grid.obj";
  if (!WriteGridObj(model, triangles)) {
    state.SkipWithError("cannot write the model");
    return;
  }
  const Invocation invocation =
      RecordInvocation(dir, dir + "/turn.gif", {model, "--duration", "2"});
  Best best, cpu;
  double peakBytes = 0., childPeakBytes = 0.;
  for (auto _ : state) {
    const RecordFigures figures = RecordInOwnProcess(invocation);
    if (figures.error[0] != '\0') {
      state.SkipWithError(figures.error);
      break;
    }
    best.See(figures.clockS);
    cpu.See(figures.cpuS);
    peakBytes = std::max(peakBytes, figures.peakBytes);
    childPeakBytes = std::max(childPeakBytes, figures.childPeakBytes);
  }
  scratch.Remove();
  if (state.error_occurred()) return;
  state.counters["s"] = best.value;
  state.counters["cpu_s"] = cpu.value;
  state.counters["s_per_M_triangles"] = best.value * 1e6 / static_cast<double>(triangles);
  if (triangles == 1'000'000) {
    oneMillionS = best.value;
    oneMillionCpuS = cpu.value;
  }
  if (triangles != 4'000'000 || oneMillionS == 0. || oneMillionCpuS == 0.) return;
  state.counters["growth_from_1M"] = best.value / oneMillionS;
  state.counters["cpu_growth_from_1M"] = cpu.value / oneMillionCpuS;
  // The recording process's own peak (its renderers' processes each hold a scene of their own
  // in their GL, and are shown apart).
  const double peakPerTriangle = peakBytes / static_cast<double>(triangles);
  state.counters["peak_bytes_per_triangle"] = peakPerTriangle;
  state.counters["renderer_peak_bytes_per_triangle"] =
      childPeakBytes / static_cast<double>(triangles);
  // Shown also when a bound below fails, which hides the counters.
  std::printf(
      "record: 4 M triangles, peak %.0f bytes per triangle (bound %.0f), each renderer's "
      "process %.0f\n",
      peakPerTriangle, kModelPeakBound, childPeakBytes / static_cast<double>(triangles));
  if (AboveBound(state, "4 M triangles' peak memory per triangle", peakPerTriangle,
                 kModelPeakBound))
    return;
  AboveBound(state, "4 M triangles' CPU time over 1 M's", cpu.value / oneMillionCpuS,
             kModelGrowthBound);
}
BENCHMARK(BM_RecordModelTurn)
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Our MP4 coder given the frames of a PNG run from memory, as ffmpeg's command line is given
// them from their files: the seconds the coding alone takes, on a recording's default threads;
// 0 when the frames cannot be read or coded.
double CodeFramesS(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir + "/frames", error), end; !error && it != end;
       it.increment(error))
    names.push_back(it->path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::vector<std::uint8_t>> frames;
  int width = 0, height = 0;
  for (const std::string& name : names) {
    std::string reason;
    std::optional<nuvhost::model::Texture> image =
        nuvhost::model::TextureReader::Read(name, reason);
    if (!image || (width != 0 && (image->width != width || image->height != height))) return 0.;
    width = image->width;
    height = image->height;
    // The reader gives the GL's rows, bottom first: the frame's own order again.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(image->rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                       image->rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                       image->rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    frames.push_back(std::move(image->rgba));
  }
  if (frames.empty()) return 0.;
  const auto start = std::chrono::steady_clock::now();
  nuvhost::encode::VideoSink sink(dir + "/ours.mp4", nuvhost::encode::VideoSink::Codec::H264, width,
                                  height, false, 75, nuvhost::encode::GifWriter::DefaultThreads());
  bool ok = sink.Error().empty();
  for (const auto& frame : frames) ok = ok && sink.AddFrame(frame, nuvhost::RunFrames::kTickMs);
  ok = ok && sink.Finish();
  return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : 0.;
}

// A 10-second turn of the built-in scene at 640x480 in every format, in one run, the repeats
// taking turns: one renderer and one coder against the defaults for a GIF, and each other
// format with the defaults against the GIF's time. Seconds per second of turn, the best of the
// repeats.
void BM_RecordAtTheMachinesSpeed(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  if (!MakeScratch(state, scratch)) return;
  const std::string& dir = scratch.Path();
  const struct {
    const char* name;
    std::string output;
    std::vector<std::string> more;
  } runs[] = {
      {"gif_one_renderer_one_coder",
       "/turn.gif",
       {"--render-threads", "1", "--encode-threads", "1"}},
      {"gif", "/turn.gif", {}},
      {"png_frames", "/frames/", {}},
      {"webp", "/turn.webp", {}},
      {"webm", "/turn.webm", {}},
      {"mp4", "/turn.mp4", {}},
  };
  constexpr std::size_t kRuns = std::size(runs);
  constexpr std::size_t kPngRun = 2;
  Best best[kRuns];
  Best ffmpeg, coded;
  // The same frames, from the PNG files of the run before, coded as our MP4 is.
  const std::vector<std::string> ffmpegWords = {"ffmpeg",
                                                "-nostdin",
                                                "-y",
                                                "-framerate",
                                                "500/17",
                                                "-i",
                                                dir + "/frames/frame_%05d.png",
                                                "-c:v",
                                                "libx264",
                                                "-preset",
                                                "medium",
                                                "-crf",
                                                "23",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-colorspace",
                                                "bt709",
                                                "-color_primaries",
                                                "bt709",
                                                "-color_trc",
                                                "bt709",
                                                dir + "/ffmpeg.mp4"};
  bool haveFfmpeg = true;
  const bool free = FreeProcessors(state, kFreeProcessors);
  for (auto _ : state) {
    double pngTurnS = 0.;
    for (std::size_t r = 0; r < kRuns && !state.error_occurred(); ++r) {
      const RecordFigures figures =
          RecordInOwnProcess(RecordInvocation(dir, dir + runs[r].output, runs[r].more));
      if (figures.error[0] != '\0') {
        state.SkipWithError(figures.error);
      } else if (!(figures.recordedMs > 0.)) {
        state.SkipWithError("record recorded no time of the turn");
      } else {
        best[r].See(figures.clockS * 1000. / figures.recordedMs);
        if (r == kPngRun) pngTurnS = figures.recordedMs / 1000.;
      }
      if (r == kPngRun && haveFfmpeg && pngTurnS > 0.) {
        const double spent = RunTimedS(ffmpegWords);
        haveFfmpeg = spent > 0.;
        if (haveFfmpeg) ffmpeg.See(spent / pngTurnS);
        const double codedS = CodeFramesS(dir);
        if (codedS > 0.) coded.See(codedS / pngTurnS);
      }
    }
  }
  scratch.Remove();
  if (state.error_occurred()) return;
  for (std::size_t r = 0; r < kRuns; ++r)
    state.counters[std::string(runs[r].name) + "_s_per_turn_s"] = best[r].value;
  const double share = best[1].value / best[0].value;
  state.counters["gif_share_of_one_renderer_one_coder"] = share;
  state.counters["render_threads"] = nuvhost::FrameRenderers::DefaultThreads();
  for (std::size_t r = 2; r < kRuns; ++r)
    state.counters[std::string(runs[r].name) + "_over_gif"] = best[r].value / best[1].value;
  std::printf("record: seconds per second of turn:");
  for (std::size_t r = 0; r < kRuns; ++r) std::printf(" %s %.3f", runs[r].name, best[r].value);
  std::printf(", ffmpeg %.3f\n", ffmpeg.value);
  CheckWhereFree(state, free, "GIF's time as a share of one renderer's and one coder's", share,
                 kParallelShareBound);
  for (std::size_t r = 2; r < kRuns; ++r) {
    const std::string what = std::string(runs[r].name) + "'s time over the GIF's";
    CheckWhereFree(state, free, what.c_str(), best[r].value / best[1].value, kFormatOverGifBound);
  }
  if (!haveFfmpeg) {
    std::printf("record: our MP4 against ffmpeg's not measured: ffmpeg is not installed\n");
    return;
  }
  // The bound is of the coders on the same frames; the whole recording, which draws them too,
  // is told beside it.
  const double overFfmpeg = best[kRuns - 1].value / ffmpeg.value;
  state.counters["ffmpeg_s_per_turn_s"] = ffmpeg.value;
  state.counters["mp4_recording_over_ffmpeg"] = overFfmpeg;
  std::printf("record: our MP4 recording (frames drawn and coded) over ffmpeg's coding: %.3f\n",
              overFfmpeg);
  if (!(coded.value > 0.)) {
    state.SkipWithError("our MP4 coder could not code the PNG run's frames");
    return;
  }
  state.counters["mp4_coder_s_per_turn_s"] = coded.value;
  state.counters["mp4_coder_over_ffmpeg"] = coded.value / ffmpeg.value;
  CheckWhereFree(state, free, "our MP4 coder's time over ffmpeg's on the same frames",
                 coded.value / ffmpeg.value, kMp4OverFfmpegBound);
}
BENCHMARK(BM_RecordAtTheMachinesSpeed)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// A 10-second turn of a generated 1 M-triangle model at 640x480, import included, against the
// time it plays: the best of the repeats.
void BM_RecordMillionTrianglesTenSeconds(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  if (!MakeScratch(state, scratch)) return;
  const std::string& dir = scratch.Path();
  const std::string model = dir + "/grid.obj";
  if (!WriteGridObj(model, 1'000'000)) {
    state.SkipWithError("cannot write the model");
    return;
  }
  const Invocation invocation =
      RecordInvocation(dir, dir + "/turn.gif", {model, "--duration", "10"});
  const bool free = FreeProcessors(state, kFreeProcessors);
  Best best;
  for (auto _ : state) {
    const RecordFigures figures = RecordInOwnProcess(invocation);
    if (figures.error[0] != '\0') {
      state.SkipWithError(figures.error);
      break;
    }
    best.See(figures.clockS * 1000. / figures.recordedMs);
  }
  scratch.Remove();
  if (state.error_occurred()) return;
  state.counters["s_per_turn_s"] = best.value;
  CheckWhereFree(state, free, "1 M triangles' seconds per second of turn", best.value,
                 kMillionClockBound);
}
BENCHMARK(BM_RecordMillionTrianglesTenSeconds)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One redraw of the viewer at 640x480: the render hook draws the main viewpoint. The figures
// are the fastest redraw as a share of the tick on the clock (the renderer's threads share the
// machine, and the slow redraws are those the other work disturbed), shown with the mean, and
// the median CPU time of a redraw.
void BM_ViewerRedraw(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  if (!MakeScratch(state, scratch)) return;
  const std::string& dir = scratch.Path();
  const Invocation invocation = RecordInvocation(dir, dir + "/unused.gif");
  Best fastest;
  double spentMs = 0.;
  std::vector<double> cpuMs;
  cpuMs.reserve(static_cast<size_t>(state.max_iterations));
  {
    nuvhost::PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, true);
    try {
      run.Open();
    } catch (const nuvhost::HostError& error) {
      state.SkipWithError(error.what());
      return;
    }
    NUVViewer* viewer = run.Viewer();
    for (int i = 0; i < kRedrawWarmUp; ++i) viewer->Redraw();
    for (auto _ : state) {
      const double start = ClockS(), cpuStart = ThreadCpuS();
      viewer->Redraw();
      const double ms = (ClockS() - start) * 1000.;
      cpuMs.push_back((ThreadCpuS() - cpuStart) * 1000.);
      fastest.See(ms);
      spentMs += ms;
    }
    if (!run.Renderer()->Error().empty()) state.SkipWithError(run.Renderer()->Error().c_str());
    run.Quit();
  }
  scratch.Remove();
  if (state.error_occurred()) return;
  if (cpuMs.empty()) return;
  const auto middle = cpuMs.begin() + static_cast<std::ptrdiff_t>(cpuMs.size() / 2);
  std::nth_element(cpuMs.begin(), middle, cpuMs.end());
  const double cpuShare = *middle / kTickMs;
  state.counters["share_of_tick"] = fastest.value / kTickMs;
  state.counters["share_of_tick_mean"] =
      spentMs / static_cast<double>(state.iterations()) / kTickMs;
  state.counters["cpu_share_of_tick"] = cpuShare;
  if (AboveBound(state, "CPU time of a redraw as a share of the tick", cpuShare, kRedrawCpuBound))
    return;
  AboveBound(state, "fastest redraw as a share of the tick", fastest.value / kTickMs,
             kRedrawClockBound);
}
// A few hundred redraws, so that some of them run undisturbed.
BENCHMARK(BM_ViewerRedraw)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
