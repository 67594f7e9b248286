// The encoders of `nuvhost record` alone, without the renderer: the time to encode one 640x480
// frame to an MP4 (H.264), a WebM (VP9) and an animated WebP, for a 10-second turn's 294 frames
// of a moving picture, including the end (the encoders' delayed frames, the file put in place).
// A figure is the best of its repeats on the clock (the encoders use threads of their own) and
// reports an error above a tick: a format that encodes slower than the turn plays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "encode/GifWriter.h"
#include "encode/VideoSink.h"
#include "encode/WebPSink.h"
#include "record/RunFrames.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 294;
constexpr double kBoundMsPerFrame = nuvhost::RunFrames::kTickMs;

double ClockS() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A frame of a turning scene's kind: smooth shading over a background, an object that moves.
std::vector<std::uint8_t> Frame(int index) {
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  const double angle = 2. * M_PI * index / kFrames;
  const double cx = kWidth / 2. + 150. * std::cos(angle), cy = kHeight / 2. + 80. * std::sin(angle);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{static_cast<std::size_t>(y)} * kWidth + x) * 4];
      const double d = std::hypot(x - cx, y - cy);
      const bool inside = d < 90.;
      const double shade = inside ? 0.4 + 0.6 * (1. - d / 90.) : 0.;
      p[0] = static_cast<std::uint8_t>(inside ? 200. * shade : 33 + (x / 40) % 2 * 6);
      p[1] = static_cast<std::uint8_t>(inside ? 150. * shade : 36 + (y / 40) % 2 * 6);
      p[2] = static_cast<std::uint8_t>(inside ? 90. * shade : 43);
      p[3] = 255;
    }
  }
  return rgba;
}

const std::vector<std::vector<std::uint8_t>>& Frames() {
  static const std::vector<std::vector<std::uint8_t>> frames = [] {
    std::vector<std::vector<std::uint8_t>> made;
    made.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) made.push_back(Frame(i));
    return made;
  }();
  return frames;
}

std::unique_ptr<nuvhost::encode::FileSink> Sink(int format, int threads, const std::string& dir) {
  using nuvhost::encode::VideoSink;
  switch (format) {
    case 0:
      return std::make_unique<VideoSink>(dir + "/turn.mp4", VideoSink::Codec::H264, kWidth, kHeight,
                                         false, 75, threads);
    case 1:
      return std::make_unique<VideoSink>(dir + "/turn.webm", VideoSink::Codec::Vp9, kWidth, kHeight,
                                         false, 75, threads);
    default:
      return std::make_unique<nuvhost::encode::WebPSink>(dir + "/turn.webp", kWidth, kHeight, false,
                                                         75, threads);
  }
}

void BM_EncodeFrame(benchmark::State& state) {
  nuvtestsupport::TempDir scratch;
  if (!scratch.Make("encode_bench")) {
    state.SkipWithError(scratch.Error().c_str());
    return;
  }
  const auto& frames = Frames();
  double best = 0.;
  for (auto _ : state) {
    const double start = ClockS();
    const auto sink =
        Sink(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), scratch.Path());
    bool ok = sink->Error().empty();
    for (const auto& frame : frames) ok = ok && sink->AddFrame(frame, nuvhost::RunFrames::kTickMs);
    ok = ok && sink->Finish();
    if (!ok) {
      state.SkipWithError(sink->Error().c_str());
      break;
    }
    const double ms = (ClockS() - start) * 1000. / kFrames;
    if (best == 0. || ms < best) best = ms;
  }
  scratch.Remove();
  if (state.error_occurred()) return;
  state.counters["ms_per_frame"] = best;
  if (best > kBoundMsPerFrame) {
    const std::string message = "ms per frame " + std::to_string(best) + ", above its bound " +
                                std::to_string(kBoundMsPerFrame);
    state.SkipWithError(message.c_str());
  }
}
// 0: MP4, 1: WebM, 2: WebP; on one thread and on the default threads of a recording.
BENCHMARK(BM_EncodeFrame)
    ->ArgNames({"mp4_webm_webp", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, nuvhost::encode::GifWriter::DefaultThreads()}})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
