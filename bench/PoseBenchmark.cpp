// The pose arithmetic of one tick as the engine runs it, side by side with a peer: the angle for
// the tick's time, the camera origin and up direction rotated by it about the turn's axis and
// rounded to single precision, and the sight from the new origin to the centre, through the
// engine's own NUVRbaTurntablePose (what ApplyTime calls), against glm doing the same work
// with a quaternion. Both run in one program, in alternating rounds on the same ticks; the
// ratio of their best rounds is printed at the end, and a ratio above its bound fails the run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "NUVMath.h"
#include "NUVRbaTurntablePose.h"

namespace {

// The engine may take at most this many times glm's time for a pose.
constexpr double kRatioBound = 1.4;
constexpr int kRounds = 5;

struct Pose {
  float origin[3];
  float sight[3];
  float up[3];
};

// A camera above and beside the centre of the turn, which is off the world origin; the axis is
// the world Z axis through that centre, as Bind chooses it for an up direction near Z.
struct Scene {
  float signedAngle = 360.0f;
  float runDuration = 10.0f;
  NUVMathPointf target{0.5f, -0.25f, 1.0f};
  NUVMathPointf startOrigin{3.0f, -8.0f, 2.5f};
  NUVMathDirectionf startUpf{0.1f, 0.3f, 0.95f};
  NUVMathDirectionf startSight{-2.5f, 7.75f, -1.5f};
  NUVMathDirection startUp;
  NUVRbaTurntablePose pose{NUVMathLine(NUVMathPoint(target), NUVMathVector(0.0, 0.0, 1.0))};
  std::vector<float> times;  // the times of the ticks of a 10-second run

  Scene() {
    startUpf.GetValue(startUp);
    for (int tick = 0; tick < 295; ++tick) times.push_back(static_cast<float>(tick * 34) / 1000.0f);
  }
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

Pose EnginePose(const Scene& s, float time) {
  const float angle = NUVRbaTurntablePose::Angle(s.signedAngle, time, s.runDuration);
  const NUVRbaTurntablePose::Camera camera =
      s.pose.At(static_cast<double>(angle), s.target, s.startOrigin, s.startUp, s.startSight);
  return {{camera.origin.x, camera.origin.y, camera.origin.z},
          {camera.sight.x, camera.sight.y, camera.sight.z},
          {camera.up.x, camera.up.y, camera.up.z}};
}

// The same steps in the same precisions: the angle in single precision, the rotation in
// double, the up and sight directions normalised in double and rounded to float.
Pose GlmPose(const Scene& s, float time) {
  float angle = s.signedAngle * 0.017453292f;
  angle = angle * time;
  angle = angle / s.runDuration;
  const glm::dvec3 centre(s.target.x, s.target.y, s.target.z);
  const glm::dvec3 start(s.startOrigin.x, s.startOrigin.y, s.startOrigin.z);
  const glm::dvec3 startUp(s.startUp.x, s.startUp.y, s.startUp.z);
  const glm::dquat rotation = glm::angleAxis(static_cast<double>(angle), glm::dvec3(0.0, 0.0, 1.0));
  const glm::vec3 origin(centre + rotation * (start - centre));
  const glm::vec3 up(glm::normalize(rotation * startUp));
  const glm::vec3 target(s.target.x, s.target.y, s.target.z);
  const glm::vec3 sight(glm::normalize(glm::dvec3(target - origin)));
  return {{origin.x, origin.y, origin.z}, {sight.x, sight.y, sight.z}, {up.x, up.y, up.z}};
}

// Both compute the same poses, up to rounding, or the comparison means nothing.
double LargestDifference(const Scene& s) {
  double largest = 0;
  for (const float time : s.times) {
    const Pose a = EnginePose(s, time), b = GlmPose(s, time);
    for (int i = 0; i < 3; ++i) {
      largest = std::max<double>(largest, std::fabs(a.origin[i] - b.origin[i]));
      largest = std::max<double>(largest, std::fabs(a.sight[i] - b.sight[i]));
      largest = std::max<double>(largest, std::fabs(a.up[i] - b.up[i]));
    }
  }
  return largest;
}

template <Pose (*Compute)(const Scene&, float)>
void BM_Pose(benchmark::State& state) {
  const Scene& s = TheScene();
  const double difference = LargestDifference(s);
  if (!(difference <= 1e-5)) {
    state.SkipWithError("the engine and glm disagree on the pose");
    return;
  }
  size_t tick = 0;
  for (auto _ : state) {
    Pose pose = Compute(s, s.times[tick]);
    benchmark::DoNotOptimize(pose);
    tick = tick + 1 == s.times.size() ? 0 : tick + 1;
  }
  state.counters["largest_difference"] = difference;
}

// The console report, keeping each side's best time per iteration over the rounds: the
// machine is shared, and the best round is the one least disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only for a terminal, as the library's own console report does.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const std::string side = name.substr(0, name.find('/'));
      const double time = run.GetAdjustedCPUTime();
      const auto found = best.find(side);
      if (found == best.end() || time < found->second) best[side] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> best;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Alternating rounds, so that a busy spell of the machine falls on both sides alike.
  for (int round = 0; round < kRounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    benchmark::RegisterBenchmark(("BM_PoseEngine" + suffix).c_str(), BM_Pose<EnginePose>)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark(("BM_PoseGlm" + suffix).c_str(), BM_Pose<GlmPose>)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.2);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto engine = reporter.best.find("BM_PoseEngine");
  const auto glm = reporter.best.find("BM_PoseGlm");
  if (engine == reporter.best.end() || glm == reporter.best.end()) return 0;
  const double ratio = engine->second / glm->second;
  std::printf(
      "pose: engine %.1f ns, glm %.1f ns, engine/glm %.2f (bound %.2f), best of %d rounds\n",
      engine->second, glm->second, ratio, kRatioBound, kRounds);
  if (!(ratio <= kRatioBound)) {
    std::fprintf(stderr,
                 "pose_bench: the engine takes %.2f times glm's time, above the bound %.2f\n",
                 ratio, kRatioBound);
    return 1;
  }
  return 0;
}
