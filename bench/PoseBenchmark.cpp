// The pose arithmetic of one tick, side by side with a peer: the rotation of the camera origin
// and up direction about the turn's axis as the engine does it (a rotation built from an
// angle and a line, applied to a point and a vector, rounded to single precision), against glm
// rotating the same point and vector with a quaternion. Both run in one program, on the same
// angles; the ratio of their times is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>
#include <vector>

#include "NUVMath.h"

namespace {

struct Pose {
  float origin[3];
  float up[3];
};

// A camera above and beside the centre of the turn, which is off the world origin; the axis is
// the world Z axis through that centre, as the engine chooses it for an up direction near Z.
struct Scene {
  NUVMathPointf target{0.5f, -0.25f, 1.0f};
  NUVMathPointf startOrigin{3.0f, -8.0f, 2.5f};
  NUVMathDirectionf startUpf{0.1f, 0.3f, 0.95f};
  NUVMathDirection startUp;
  NUVMathLine axis;
  std::vector<double> angles;  // the angles of the ticks of a 10-second, 360-degree turn

  Scene() {
    startUpf.GetValue(startUp);
    axis = NUVMathLine(NUVMathPoint(target), NUVMathVector(0.0, 0.0, 1.0));
    for (int tick = 0; tick < 295; ++tick)
      angles.push_back(static_cast<double>(360.0f * 0.017453292f * (tick * 0.034f) / 10.0f));
  }
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

Pose EnginePose(const Scene& s, double angle) {
  const NUVMathTransformation rotation(angle, s.axis);
  const NUVMathPoint origin = rotation * NUVMathPoint(s.startOrigin);
  const NUVMathVector up = rotation * NUVMathVector(s.startUp);
  const NUVMathDirectionf upf(static_cast<float>(up.x), static_cast<float>(up.y),
                              static_cast<float>(up.z));
  return {
      {static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(origin.z)},
      {upf.x, upf.y, upf.z}};
}

Pose GlmPose(const Scene& s, double angle) {
  const glm::dvec3 centre(s.target.x, s.target.y, s.target.z);
  const glm::dvec3 start(s.startOrigin.x, s.startOrigin.y, s.startOrigin.z);
  const glm::dvec3 startUp(s.startUp.x, s.startUp.y, s.startUp.z);
  const glm::dquat rotation = glm::angleAxis(angle, glm::dvec3(0.0, 0.0, 1.0));
  const glm::vec3 origin(centre + rotation * (start - centre));
  const glm::vec3 up = glm::normalize(glm::vec3(rotation * startUp));
  return {{origin.x, origin.y, origin.z}, {up.x, up.y, up.z}};
}

// Both compute the same poses, up to rounding, or the comparison means nothing.
double LargestDifference(const Scene& s) {
  double largest = 0;
  for (const double angle : s.angles) {
    const Pose a = EnginePose(s, angle), b = GlmPose(s, angle);
    for (int i = 0; i < 3; ++i) {
      largest = std::fmax(largest, std::fabs(a.origin[i] - b.origin[i]));
      largest = std::fmax(largest, std::fabs(a.up[i] - b.up[i]));
    }
  }
  return largest;
}

template <Pose (*Compute)(const Scene&, double)>
void BM_Pose(benchmark::State& state) {
  const Scene& s = TheScene();
  const double difference = LargestDifference(s);
  if (difference > 1e-5) {
    state.SkipWithError("the engine and glm disagree on the pose");
    return;
  }
  size_t tick = 0;
  for (auto _ : state) {
    Pose pose = Compute(s, s.angles[tick]);
    benchmark::DoNotOptimize(pose);
    tick = tick + 1 == s.angles.size() ? 0 : tick + 1;
  }
  state.counters["largest_difference"] = difference;
}

void BM_PoseEngine(benchmark::State& state) {
  BM_Pose<EnginePose>(state);
}
void BM_PoseGlm(benchmark::State& state) {
  BM_Pose<GlmPose>(state);
}
BENCHMARK(BM_PoseEngine)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PoseGlm)->Unit(benchmark::kNanosecond);

// The console report, keeping each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only for a terminal, as the library's own console report does.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto engine = reporter.times.find("BM_PoseEngine");
  const auto glm = reporter.times.find("BM_PoseGlm");
  if (engine == reporter.times.end() || glm == reporter.times.end()) return 0;
  std::printf("pose: engine %.1f ns, glm %.1f ns, engine/glm %.2f\n", engine->second, glm->second,
              engine->second / glm->second);
  return 0;
}
