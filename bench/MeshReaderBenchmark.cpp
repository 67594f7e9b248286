// Our own mesh readers alone, against the number of triangles: the wavy grid of GridModel.h as
// OBJ and as binary STL at 1 M and 4 M triangles, each read in a process of its own so that each
// peak of resident memory is that read's alone. The run fails when 4 M takes more than
// kGrowthBound times what 1 M takes, or when a peak per triangle goes above its bound.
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
#include "model/ObjReader.h"
#include "model/StlReader.h"

namespace {

using nuvhost::model::ObjReader;
using nuvhost::model::ReadMesh;
using nuvhost::model::ReadResult;
using nuvhost::model::StlReader;

// Above 4: the hash table of 1 M triangles fits the last cache level, that of 4 M does not.
constexpr double kGrowthBound = 6.0;

// Peaks per triangle on the reference machine: OBJ 56 at 1 M, 53 at 4 M; STL 52 and 49. The
// goal is 60 at 4 M; at 1 M the few megabytes of the process itself count for more.
const std::map<long, double> kBytesBound = {{1'000'000, 70.0}, {4'000'000, 60.0}};

struct Figures {
  double seconds = 0.0;
  double peakBytes = 0.0;
  std::uint64_t triangles = 0;
  char error[256] = {};
};

using Key = GridTimes::Key;
GridTimes times;
std::map<Key, double> bytesPerTriangle;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "reader_bench_XXXXXX").string();
    return std::string(mkdtemp(pattern.data()) ? pattern : "");
  }();
  return folder;
}

std::string WriteGrid(const std::string& format, long triangles) {
  return WriteGridFile(Folder(), format, triangles);
}

// Reads path in a new process and gives its figures.
Figures ReadAlone(const std::string& format, const std::string& path) {
  return InOwnProcess<Figures>([&] {
    Figures mine;
    const auto start = std::chrono::steady_clock::now();
    ReadMesh mesh;
    const glm::vec3 colour(0.5f);
    const ReadResult result =
        format == "obj" ? ObjReader::Read(path, colour, mesh) : StlReader::Read(path, colour, mesh);
    if (result == ReadResult::kRead) {
      mine.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      mine.triangles = mesh.indices.size() / 3;
      rusage self{};
      ::getrusage(RUSAGE_SELF, &self);
      mine.peakBytes = static_cast<double>(self.ru_maxrss) * 1024.0;
    } else {
      std::snprintf(mine.error, sizeof mine.error, "%s: declined", path.c_str());
    }
    return mine;
  });
}

void BM_Read(benchmark::State& state, const std::string& format) {
  const long triangles = state.range(0);
  const std::string path = WriteGrid(format, triangles);
  if (path.empty()) {
    state.SkipWithError("cannot write the model");
    return;
  }
  const Key key(format, triangles);
  Figures figures;
  for (auto _ : state) {
    figures = ReadAlone(format, path);
    if (figures.error[0] != '\0') {
      state.SkipWithError(figures.error);
      return;
    }
    state.SetIterationTime(figures.seconds);
    times.Add(key, figures.seconds);
    bytesPerTriangle[key] = figures.peakBytes / static_cast<double>(figures.triangles);
  }
  state.counters["triangles"] = static_cast<double>(figures.triangles);
  state.counters["bytes_per_triangle"] = bytesPerTriangle[key];
  state.counters["s_per_M_triangles"] = times.Best(key) * 1e6 / static_cast<double>(triangles);
}

BENCHMARK_CAPTURE(BM_Read, obj, std::string("obj"))
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, stl, std::string("stl"))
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
  for (const auto& [key, bytes] : bytesPerTriangle) {
    const double bound = kBytesBound.at(key.second);
    std::printf("read: %s, %ld triangles, peak %.1f bytes per triangle (bound %.0f)\n",
                key.first.c_str(), key.second, bytes, bound);
    if (!(bytes <= bound)) {
      std::fprintf(stderr, "reader_bench: %s, %.1f bytes per triangle, above the bound %.0f\n",
                   key.first.c_str(), bytes, bound);
      status = 1;
    }
  }
  for (const char* format : {"obj", "stl"}) {
    if (!times.GrowthWithin("read", format, kGrowthBound)) status = 1;
  }
  return status;
}
