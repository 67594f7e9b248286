// Model import against the number of triangles: a wavy grid without normals written as OBJ,
// read through the importer's child process as the host reads it, at 1 M and 4 M triangles.
// The time has to grow linearly (smooth normals once made it grow ten times for four times the
// triangles): the run fails when 4 M takes more than kGrowthBound times what 1 M takes, or when
// the peak resident memory per triangle of the importer's child, or of the host that receives
// the scene, goes above its bound.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "GridModel.h"
#include "render/ModelImport.h"

namespace {

using nuvhost::render::ImportLimits;
using nuvhost::render::ModelImport;
using nuvhost::render::Scene;

constexpr double kGrowthBound = 5.0;
// Peaks per triangle on the reference machine: the child 232 (4 M) to 250 (1 M), which is the
// importer's own OBJ reader's (233 to 252, read alone); the host 146 to 152, the scene's
// vertices. Twice either fails.
constexpr double kChildBytesPerTriangleBound = 500.0;
constexpr double kHostBytesPerTriangleBound = 300.0;

// Best seconds and peak bytes per triangle of each size.
std::map<long, double> bestSeconds;
std::map<long, double> childBytesPerTriangle, hostBytesPerTriangle;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "import_bench_XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) ? pattern : "");
  }();
  return folder;
}

std::string WriteGrid(long triangles) {
  const std::string path = Folder() + "/grid" + std::to_string(triangles) + ".obj";
  if (std::filesystem::exists(path)) return path;
  return WriteGridObj(path, triangles) ? path : "";
}

void BM_ImportObj(benchmark::State& state) {
  const long triangles = state.range(0);
  const std::string path = WriteGrid(triangles);
  if (path.empty()) {
    state.SkipWithError("cannot write the model");
    return;
  }
  ImportLimits limits;
  limits.seconds = 600;
  std::size_t count = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Scene scene;
    std::string error;
    if (!ModelImport::Load(path, limits, scene, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    auto [best, added] = bestSeconds.emplace(triangles, seconds);
    if (!added && seconds < best->second) best->second = seconds;
    count = scene.TriangleCount();
  }
  // The largest child so far, and this process's peak: sizes run from small to large, so this
  // size's.
  rusage children{}, self{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  ::getrusage(RUSAGE_SELF, &self);
  const double child = static_cast<double>(children.ru_maxrss) * 1024.0 / triangles;
  const double host = static_cast<double>(self.ru_maxrss) * 1024.0 / triangles;
  childBytesPerTriangle[triangles] = child;
  hostBytesPerTriangle[triangles] = host;
  state.counters["triangles"] = static_cast<double>(count);
  state.counters["importer_bytes_per_triangle"] = child;
  state.counters["host_bytes_per_triangle"] = host;
  state.counters["s_per_M_triangles"] = bestSeconds[triangles] * 1e6 / triangles;
}
BENCHMARK(BM_ImportObj)
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
  int status = 0;
  auto check = [&status](const char* who, const std::map<long, double>& peaks, double bound) {
    for (const auto& [triangles, bytes] : peaks) {
      std::printf("import: %ld triangles, %s peak %.0f bytes per triangle (bound %.0f)\n",
                  triangles, who, bytes, bound);
      if (!(bytes <= bound)) {
        std::fprintf(stderr,
                     "import_bench: the %s's %.0f bytes per triangle, above the bound %.0f\n", who,
                     bytes, bound);
        status = 1;
      }
    }
  };
  check("importer", childBytesPerTriangle, kChildBytesPerTriangleBound);
  check("host", hostBytesPerTriangle, kHostBytesPerTriangleBound);
  const auto small = bestSeconds.find(1'000'000), large = bestSeconds.find(4'000'000);
  if (small == bestSeconds.end() || large == bestSeconds.end()) return status;
  const double growth = large->second / small->second;
  std::printf("import: 1 M triangles %.2f s, 4 M %.2f s, 4 M / 1 M %.2f (bound %.1f)\n",
              small->second, large->second, growth, kGrowthBound);
  if (!(growth <= kGrowthBound)) {
    std::fprintf(stderr, "import_bench: 4 M triangles take %.2f times 1 M, above the bound %.1f\n",
                 growth, kGrowthBound);
    status = 1;
  }
  return status;
}
