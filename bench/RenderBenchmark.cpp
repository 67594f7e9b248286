// Cost of one frame of the viewer and of each way a frame leaves the program. A turntable tick
// is 34 ms: a frame of the built-in scene at 640x480 has to fit well inside it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "encode/GifWriter.h"
#include "encode/TerminalView.h"
#include "model/BuiltinScene.h"
#include "render/BrdfTable.h"
#include "render/EnvironmentMap.h"
#include "render/Renderer.h"

namespace {

using namespace nuvhost::encode;
using namespace nuvhost::model;
using namespace nuvhost::render;

// The start camera turned by angle about the scene's up axis through its centre.
Camera Turned(const Scene& scene, float aspect, float angle) {
  Camera camera = scene.StartCamera(aspect);
  const glm::vec3 centre = scene.Centre();
  auto turn = [&](float(&v)[3], bool point) {
    const float x = point ? v[0] - centre.x : v[0], y = point ? v[1] - centre.y : v[1];
    v[0] = x * std::cos(angle) - y * std::sin(angle) + (point ? centre.x : 0.0f);
    v[1] = x * std::sin(angle) + y * std::cos(angle) + (point ? centre.y : 0.0f);
  };
  turn(camera.origin, true);
  turn(camera.sight, false);
  turn(camera.up, false);
  return camera;
}

// A dense smooth sphere, for the cost of a large model read from a file.
Scene DenseSphere(int rings, int segments) {
  Scene scene;
  const float pi = 3.14159265f;
  auto at = [&](int r, int s) {
    const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
    const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
    return glm::vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                     std::cos(theta) + 1.0f);
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      auto corner = [&](int ring, int segment) {
        const glm::vec3 p = at(ring, segment), n = p - glm::vec3(0.0f, 0.0f, 1.0f);
        return Vertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {0.8f, 0.8f, 0.82f}};
      };
      scene.AddTriangle(corner(r, s), corner(r + 1, s), corner(r + 1, s + 1));
      scene.AddTriangle(corner(r, s), corner(r + 1, s + 1), corner(r, s + 1));
    }
  }
  return scene;
}

// The fastest repetition: on a shared machine the least disturbed one (with
// --benchmark_repetitions).
double Fastest(const std::vector<double>& times) {
  return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

// Frame width for a height: 640x480, else 16:9 (1280x720, 1920x1080).
int WidthFor(int height) {
  return height == 480 ? 640 : height * 16 / 9;
}

// The look: 0 the technical one (the headlight, lit at the corners), 1 the studio's light (the
// environment's, per pixel or, for a dense model, at the corners), 2 the studio's per pixel
// whatever the model.
Renderer::Look LookOf(std::int64_t look) {
  Renderer::Look out;
  if (look >= 1) out.lighting = Renderer::Lighting::Environment;
  if (look == 2) out.shading = Renderer::Shading::LitPerPixel;
  return out;
}

// range(0): samples per pixel; range(1): the height of the frame. The technical look unless
// another is given (the studio look's contact shadow is captured on its first frame, drawn
// before the timing).
void RenderFrames(benchmark::State& state, const Scene& scene,
                  const Renderer::Look& look = Renderer::Look::Technical()) {
  const int height = static_cast<int>(state.range(1));
  const int width = WidthFor(height);
  Renderer renderer(width, height, static_cast<int>(state.range(0)));
  if (!renderer.Ok()) {
    state.SkipWithError(renderer.Error().c_str());
    return;
  }
  renderer.SetLook(look);
  renderer.SetScene(scene);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::string error;
  // The technical look's runs as they always were, so that their figures compare with earlier
  // ones; the shadow's capture is set up as the shaders are, once.
  if (look.shadow == Renderer::Shadow::Soft &&
      !renderer.Render(Turned(scene, static_cast<float>(width) / static_cast<float>(height), 0.0f),
                       rgba, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  float angle = 0.0f;
  for (auto _ : state) {
    if (!renderer.Render(
            Turned(scene, static_cast<float>(width) / static_cast<float>(height), angle), rgba,
            error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(rgba.data());
    angle += 0.02f;
  }
  state.counters["samples"] = renderer.Samples();
  state.counters["triangles"] = static_cast<double>(scene.TriangleCount());
}

// range(2): the look (LookOf).
void BM_RenderBuiltinScene(benchmark::State& state) {
  RenderFrames(state, MakeBuiltinScene(), LookOf(state.range(2)));
}
// At 1080p too: whether drawing or coding a frame sets the pace of a threaded GIF.
BENCHMARK(BM_RenderBuiltinScene)
    ->ArgNames({"samples", "height", "look"})
    ->ArgsProduct({{1, 4}, {480, 720, 1080}, {0, 1}})
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// range(2): thousands of triangles, 100 or 1000 (two a ring's segment); range(3): the look.
void BM_RenderDenseModel(benchmark::State& state) {
  const bool large = state.range(2) == 1000;
  RenderFrames(state, large ? DenseSphere(500, 1000) : DenseSphere(250, 200),
               LookOf(state.range(3)));
}
BENCHMARK(BM_RenderDenseModel)
    ->ArgNames({"samples", "height", "ktriangles", "look"})
    ->ArgsProduct({{1, 4}, {480, 720}, {100, 1000}, {0, 1, 2}})
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The start-up cost of the studio look's light: the built-in environment made by code and
// prefiltered, and the split-sum BRDF table (both on the CPU; the GL only takes them).
void BM_StudioEnvironmentStart(benchmark::State& state) {
  for (auto _ : state) {
    EnvironmentMap map = EnvironmentMap::Studio();
    BrdfTable table;
    benchmark::DoNotOptimize(map.Diffuse().data());
    benchmark::DoNotOptimize(table.ScaleBias().data());
  }
}
BENCHMARK(BM_StudioEnvironmentStart)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same in the studio look (what record draws by default), against the technical look
// above: its contact shadow, and the environment light.
void BM_RenderStudioLook(benchmark::State& state) {
  const int model = static_cast<int>(state.range(2));
  RenderFrames(state,
               model == 0     ? MakeBuiltinScene()
               : model == 100 ? DenseSphere(250, 200)
                              : DenseSphere(500, 1000),
               Renderer::Look::Studio());
}
BENCHMARK(BM_RenderStudioLook)
    ->ArgNames({"samples", "height", "ktriangles"})
    ->ArgsProduct({{1, 4}, {480, 720}, {0, 100, 1000}})
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The cost of a transmissive surface in the studio look: the built-in scene with a glass ball of
// 20 k triangles (a solid of its diameter's thickness, a little rough) over it, against the same
// ball opaque; range(2): 1 transmissive, 0 opaque. A transmissive frame copies the picture behind
// and makes its mipmaps once.
void BM_RenderTransmission(benchmark::State& state) {
  Scene scene = MakeBuiltinScene();
  Material glass;
  glass.roughness = 0.2f;
  if (state.range(2) == 1) {
    glass.transmission = 1.0f;
    glass.thickness = 2.0f;
  }
  const int material = scene.AddMaterial(glass);
  const glm::vec3 centre = scene.Centre();
  const float radius = scene.Radius() * 0.4f;
  const Scene ball = DenseSphere(100, 100);
  for (std::size_t t = 0; t < ball.TriangleCount(); ++t) {
    Vertex corners[3];
    for (std::size_t k = 0; k < 3; ++k) {
      corners[k] = ball.Corner(3 * t + k);
      for (int i = 0; i < 3; ++i)
        corners[k].position[i] =
            centre[i] + radius * (corners[k].position[i] - (i == 2 ? 1.0f : 0.0f));
      corners[k].material = material;
    }
    scene.AddTriangle(corners[0], corners[1], corners[2]);
  }
  RenderFrames(state, scene, Renderer::Look::Studio());
}
BENCHMARK(BM_RenderTransmission)
    ->ArgNames({"samples", "height", "transmissive"})
    ->ArgsProduct({{1, 4}, {480, 720}, {0, 1}})
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::vector<std::uint8_t> BuiltinFrame(int width, int height) {
  Renderer renderer(width, height);
  const Scene scene = MakeBuiltinScene();
  renderer.SetScene(scene);
  return renderer.Render(scene.StartCamera(static_cast<float>(width) / static_cast<float>(height)));
}

// The time a GIF takes per frame, quantised and coded: on the calling thread alone (threads 1),
// or on worker threads, where the figure is the pace at which frames go through (the last
// frames still in flight at the end are left out: a few in a thousand).
void BM_GifFrame(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int width = WidthFor(height);
  const std::vector<std::uint8_t> frame = BuiltinFrame(width, height);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("render_bench_" + std::to_string(::getpid()) + ".gif"))
                               .string();
  {
    GifWriter writer(path, width, height);
    writer.EncodeThreads(threads);
    for (auto _ : state) {
      if (!writer.AddFrame(frame, 34)) {
        state.SkipWithError(writer.Error().c_str());
        break;
      }
    }
  }  // abandoned: nothing is left behind
}
BENCHMARK(BM_GifFrame)
    ->ArgNames({"threads", "height"})
    ->ArgsProduct({{1, GifWriter::DefaultThreads()}, {480, 1080}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TerminalFrame(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = BuiltinFrame(640, 480);
  TerminalView view(100, 37);
  for (auto _ : state) benchmark::DoNotOptimize(view.Render(frame, 640, 480));
}
BENCHMARK(BM_TerminalFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
