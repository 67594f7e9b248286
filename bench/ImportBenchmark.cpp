// Model import against the number of triangles: a wavy grid without normals written as OBJ and
// as binary STL, read through the importer's child process as the host reads it, at 1 M and
// 4 M triangles. The time has to grow linearly (smooth normals once made it grow ten times for
// four times the triangles): the run fails when 4 M takes more than kGrowthBound times what 1 M
// takes, or when the peak resident memory per triangle of the importer's child, or of the host
// that receives the scene, goes above its bound. Each import runs in a process of its own, so
// that each peak is that import's alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "GridModel.h"
#include "GridTimes.h"
#include "InOwnProcess.h"
#include "model/ModelImport.h"

namespace {

using nuvhost::model::ImportLimits;
using nuvhost::model::ModelImport;
using nuvhost::model::Scene;

constexpr double kGrowthBound = 5.0;

// Peaks per triangle on the reference machine, 4 M to 1 M triangles. The child: 67 to 70 for
// OBJ and STL alike, our own readers' (the general importer's took 205 to 250), its share of the
// host's memory included; the host: 38 to 40, the scene's distinct corners and indices. Twice
// either fails.
struct Bounds {
  double child, host;
};
const std::map<std::string, Bounds> kBounds = {{"obj", {140.0, 80.0}}, {"stl", {140.0, 80.0}}};

// One import's figures, as the process that made it sends them back.
struct Figures {
  double seconds = 0.0;
  double childPeakBytes = 0.0;
  double hostPeakBytes = 0.0;
  std::uint64_t triangles = 0;
  char error[512] = {};
};

using Key = GridTimes::Key;
GridTimes times;
std::map<Key, double> childBytesPerTriangle, hostBytesPerTriangle;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "import_bench_XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) ? pattern : "");
  }();
  return folder;
}

std::string WriteGrid(const std::string& format, long triangles) {
  return WriteGridFile(Folder(), format, triangles);
}

// Imports path in a new process and gives its figures.
Figures ImportAlone(const std::string& path) {
  return InOwnProcess<Figures>([&] {
    Figures mine;
    ImportLimits limits;
    limits.seconds = 600;
    const auto start = std::chrono::steady_clock::now();
    Scene scene;
    std::string error;
    if (ModelImport::Load(path, limits, scene, error)) {
      mine.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      mine.triangles = scene.TriangleCount();
      rusage children{}, self{};
      ::getrusage(RUSAGE_CHILDREN, &children);
      ::getrusage(RUSAGE_SELF, &self);
      mine.childPeakBytes = static_cast<double>(children.ru_maxrss) * 1024.0;
      mine.hostPeakBytes = static_cast<double>(self.ru_maxrss) * 1024.0;
    } else {
      std::snprintf(mine.error, sizeof mine.error, "%s", error.c_str());
    }
    return mine;
  });
}

void BM_Import(benchmark::State& state, const std::string& format) {
  const long triangles = state.range(0);
  const std::string path = WriteGrid(format, triangles);
  if (path.empty()) {
    state.SkipWithError("cannot write the model");
    return;
  }
  const Key key(format, triangles);
  Figures figures;
  for (auto _ : state) {
    figures = ImportAlone(path);
    if (figures.error[0] != '\0') {
      state.SkipWithError(figures.error);
      return;
    }
    state.SetIterationTime(figures.seconds);
    times.Add(key, figures.seconds);
    // The peaks move little from one import to the next: the last one's.
    childBytesPerTriangle[key] = figures.childPeakBytes / static_cast<double>(triangles);
    hostBytesPerTriangle[key] = figures.hostPeakBytes / static_cast<double>(triangles);
  }
  state.counters["triangles"] = static_cast<double>(figures.triangles);
  state.counters["importer_bytes_per_triangle"] = childBytesPerTriangle[key];
  state.counters["host_bytes_per_triangle"] = hostBytesPerTriangle[key];
  state.counters["s_per_M_triangles"] = times.Best(key) * 1e6 / static_cast<double>(triangles);
}

BENCHMARK_CAPTURE(BM_Import, obj, std::string("obj"))
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, stl, std::string("stl"))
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
  auto check = [&status](const char* who, const std::map<Key, double>& peaks, bool child) {
    for (const auto& [key, bytes] : peaks) {
      const Bounds& bounds = kBounds.at(key.first);
      const double bound = child ? bounds.child : bounds.host;
      std::printf("import: %s, %ld triangles, %s peak %.0f bytes per triangle (bound %.0f)\n",
                  key.first.c_str(), key.second, who, bytes, bound);
      if (!(bytes <= bound)) {
        std::fprintf(stderr,
                     "import_bench: %s, the %s's %.0f bytes per triangle, above the bound %.0f\n",
                     key.first.c_str(), who, bytes, bound);
        status = 1;
      }
    }
  };
  check("importer", childBytesPerTriangle, true);
  check("host", hostBytesPerTriangle, false);
  for (const auto& [format, bounds] : kBounds) {
    if (!times.GrowthWithin("import", format, kGrowthBound)) status = 1;
  }
  return status;
}
