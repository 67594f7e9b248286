// Model import against the number of triangles: a wavy grid without normals written as OBJ,
// read through the importer's child process as the host reads it, at 1 M and 4 M triangles.
// The time has to grow linearly (smooth normals once made it grow ten times for four times the
// triangles): the run fails when 4 M takes more than kGrowthBound times what 1 M takes, or when
// the importer's peak memory per triangle goes above kBytesPerTriangleBound.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "render/ModelImport.h"

namespace {

using nuvhost::render::ImportLimits;
using nuvhost::render::ModelImport;
using nuvhost::render::Scene;

constexpr double kGrowthBound = 5.0;
// The importer's child peaked at 358 (4 M) to 363 (1 M) bytes per triangle on the reference
// machine: twice either fails.
constexpr double kBytesPerTriangleBound = 720.0;

// Best seconds and peak bytes per triangle of each size.
std::map<long, double> bestSeconds;
std::map<long, double> bytesPerTriangle;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "import_bench_XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) ? pattern : "");
  }();
  return folder;
}

// A grid of side n (2 n^2 triangles) over a wave, so that the normals differ everywhere.
std::string WriteGrid(long triangles) {
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 2.0)));
  std::string path = Folder() + "/grid" + std::to_string(triangles) + ".obj";
  if (std::filesystem::exists(path)) return path;
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return "";
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double x = static_cast<double>(i) / n, y = static_cast<double>(j) / n;
      std::fprintf(out, "v %.6f %.6f %.6f\n", x, y, 0.05 * std::sin(20 * x) * std::cos(20 * y));
    }
  }
  auto at = [n](int i, int j) { return static_cast<long>(i) * (n + 1) + j + 1; };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      std::fprintf(out, "f %ld %ld %ld\nf %ld %ld %ld\n", at(i, j), at(i + 1, j), at(i + 1, j + 1),
                   at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  }
  std::fclose(out);
  return path;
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
  // The largest child so far: sizes run from small to large, so this one's.
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  const double perTriangle =
      static_cast<double>(children.ru_maxrss) * 1024.0 / static_cast<double>(triangles);
  bytesPerTriangle[triangles] = perTriangle;
  state.counters["triangles"] = static_cast<double>(count);
  state.counters["importer_bytes_per_triangle"] = perTriangle;
  state.counters["s_per_M_triangles"] =
      bestSeconds[triangles] * 1e6 / static_cast<double>(triangles);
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
  for (const auto& [triangles, bytes] : bytesPerTriangle) {
    std::printf("import: %ld triangles, importer peak %.0f bytes per triangle (bound %.0f)\n",
                triangles, bytes, kBytesPerTriangleBound);
    if (!(bytes <= kBytesPerTriangleBound)) {
      std::fprintf(stderr, "import_bench: %.0f bytes per triangle, above the bound %.0f\n", bytes,
                   kBytesPerTriangleBound);
      status = 1;
    }
  }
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
