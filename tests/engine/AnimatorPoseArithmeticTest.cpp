// The pose arithmetic of a tick against the formula it replaced, bit for bit: the rotation
// through the platform's transformation, built from the angle and the axis at every tick.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "EngineFixture.h"
#include "FloatBits.h"
#include "NUVRbaTurntablePose.h"

namespace engine {
namespace {

using Camera = NUVRbaTurntablePose::Camera;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What one tick computed before the rotation moved into the engine, kept as it was.
struct Reference {
  // Narrows each double coordinate to float by itself, so the only rounding added here is that of
  // the cast.
  static NUVMathPointf ToPointf(const NUVMathPoint& p) {
    return NUVMathPointf(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  }
  static NUVMathDirectionf ToDirectionf(const NUVMathVector& v) {
    return NUVMathDirectionf(static_cast<float>(v.x), static_cast<float>(v.y),
                             static_cast<float>(v.z));
  }
  static float Angle(float signedAngle, float time, float runDuration) {
    // Degrees become radians, then the share of the run is taken, each step rounded to float
    // before the next. Merging or reordering the steps could change the last bit. For 360 degrees
    // at time 2.5 of 10: 6.2832, then 15.708, then 1.5708, a quarter turn. Time 0 of a run of 0
    // ends in 0/0, which is NaN.
    float angle = signedAngle * 0.017453292f;
    angle = angle * time;
    angle = angle / runDuration;
    return angle;
  }
  static Camera At(float angle, const NUVMathLine& axis, const NUVMathPointf& target,
                   const NUVMathPointf& startOrigin, const NUVMathDirection& startUp,
                   const NUVMathDirectionf& startSight) {
    const NUVMathTransformation rotation(static_cast<double>(angle), axis);
    // An exact comparison: one differing bit in a coordinate means off target, though 0 and -0
    // count as equal, and a NaN coordinate is never on target.
    const bool onTarget =
        startOrigin.x == target.x && startOrigin.y == target.y && startOrigin.z == target.z;
    // A camera on its target keeps its origin untouched, so rounding in the rotation cannot push
    // it off the target and give it a meaningless tiny sight.
    const NUVMathPointf origin =
        onTarget ? startOrigin : ToPointf(rotation * NUVMathPoint(startOrigin));
    const NUVMathDirectionf up = ToDirectionf(rotation * NUVMathVector(startUp));
    NUVMathDirectionf sight(target - origin);
    // Without a distance between origin and target there is no line to look along, so the start
    // sight is turned by the same rotation instead. The second condition catches an origin that
    // reaches the target only after the rotation.
    if (onTarget || sight.IsNull()) {
      NUVMathDirection startSightValue;
      startSight.GetValue(startSightValue);
      sight = ToDirectionf(rotation * NUVMathVector(startSightValue));
    }
    return {origin, sight, up};
  }
};

// One tick's inputs.
struct Tick {
  // The angle is in degrees for the whole run; time and runDuration share one unit, as only their
  // ratio counts. A negative angle turns the other way.
  float signedAngle, time, runDuration;
  NUVMathLine axis;
  NUVMathPointf target, startOrigin;
  NUVMathDirectionf startUp, startSight;
};

// Hexadecimal text of the bit pattern, so that 0 and -0, or two different NaNs, read differently
// in a failure message where decimal text could look the same.
std::string Bits(float v) {
  std::ostringstream out;
  out << std::hex << nuvtest::BitsOf(v);
  return out.str();
}

// Empty when both computations agree to the bit, else the first difference and the inputs.
std::string Difference(const Tick& t) {
  // Each side goes on with the angle it computed itself, so the whole path from degrees to camera
  // is compared and not only the rotation.
  const float angle = NUVRbaTurntablePose::Angle(t.signedAngle, t.time, t.runDuration);
  const float oldAngle = Reference::Angle(t.signedAngle, t.time, t.runDuration);
  NUVMathDirection up;
  // Both sides receive this one converted up direction, so the conversion cannot be the source of
  // a difference.
  t.startUp.GetValue(up);
  const Camera now = NUVRbaTurntablePose(t.axis).At(static_cast<double>(angle), t.target,
                                                    t.startOrigin, up, t.startSight);
  const Camera old = Reference::At(oldAngle, t.axis, t.target, t.startOrigin, up, t.startSight);
  // The order decides what is reported: the angle comes first because a difference there usually
  // spreads to the values after it, and then origin comes before the sight derived from it.
  const struct {
    const char* what;
    float now, old;
  } values[] = {
      {"angle", angle, oldAngle},
      {"origin.x", now.origin.x, old.origin.x},
      {"origin.y", now.origin.y, old.origin.y},
      {"origin.z", now.origin.z, old.origin.z},
      {"sight.x", now.sight.x, old.sight.x},
      {"sight.y", now.sight.y, old.sight.y},
      {"sight.z", now.sight.z, old.sight.z},
      {"up.x", now.up.x, old.up.x},
      {"up.y", now.up.y, old.up.y},
      {"up.z", now.up.z, old.up.z},
  };
  // Bits are compared instead of using ==, under which a NaN would differ from itself and 0 would
  // equal -0. The edge cases depend on both distinctions.
  for (const auto& v : values)
    if (nuvtest::BitsOf(v.now) != nuvtest::BitsOf(v.old)) {
      std::ostringstream out;
      out << v.what << " " << Bits(v.now) << " against " << Bits(v.old) << " for angle "
          << t.signedAngle << " time " << t.time << " of " << t.runDuration << ", axis ("
          << t.axis.direction.x << ", " << t.axis.direction.y << ", " << t.axis.direction.z
          << "), origin (" << t.startOrigin.x << ", " << t.startOrigin.y << ", " << t.startOrigin.z
          << ")";
      return out.str();
    }
  return "";
}

// The axis Bind makes from the chosen component of the up direction: a unit world axis carrying
// its sign, through the target (+X, +Y, +Z, -X, -Y, -Z for `which` 0 to 5).
NUVMathLine WorldAxis(int which, const NUVMathPointf& target) {
  NUVMathVector direction(which == 0 || which == 3 ? 1. : 0., which == 1 || which == 4 ? 1. : 0.,
                          which == 2 || which == 5 ? 1. : 0.);
  // Negating also turns the zero components into -0: `which` 4 gives (-0, -1, -0). The negative
  // axes therefore bring signed zeros into the products as well.
  if (which >= 3) direction = NUVMathVector(-direction.x, -direction.y, -direction.z);
  direction.Normalize();
  return NUVMathLine(NUVMathPoint(target), direction);
}

// Random ticks of random turns about each of the six world axes: start poses anywhere within
// a few hundred units, any sense and angle of turn, times before, within and after the run.
class RandomTicks {
 public:
  // With a fixed seed the same build draws the same ticks on every run, so the axis and tick
  // number in a failure are enough to find it again.
  explicit RandomTicks(uint64_t seed) : random(seed) {}

  // Every draw advances the one generator, so adding, removing or moving a draw changes all the
  // ticks that follow.
  Tick Next(int which) {
    Tick t;
    t.target = Point(200.f);
    t.startOrigin = Point(300.f);
    // Now and then a camera on its target, or on the axis above it.
    const int special = Pick(32);
    // One tick in 32 on average, about 6250 of 200000, takes the branch for a camera on its
    // target.
    if (special == 0) t.startOrigin = t.target;
    // Any other line, for `which` 6.
    t.axis = which < 6 ? WorldAxis(which, t.target)
                       : NUVMathLine(NUVMathPoint(t.target),
                                     NUVMathVector(Uniform(-1.f, 1.f), Uniform(-1.f, 1.f),
                                                   Uniform(-1.f, 1.f)));
    // Must follow the choice of axis, whose direction it reads. With target (1, 2, 3), axis +Z and
    // 10 along, the camera stands at (1, 2, 13). The sum is rounded to float, so on an oblique
    // axis the point may lie slightly beside the line.
    if (special == 1) {
      const float along = Uniform(-50.f, 50.f);
      t.startOrigin = NUVMathPointf(t.target.x + along * static_cast<float>(t.axis.direction.x),
                                    t.target.y + along * static_cast<float>(t.axis.direction.y),
                                    t.target.z + along * static_cast<float>(t.axis.direction.z));
    }
    t.startUp = Direction();
    t.startSight = Direction();
    // Up to ten full turns either way.
    t.signedAngle = Uniform(-3600.f, 3600.f);
    // At least 1, so no random tick divides by zero; the edge cases cover that.
    t.runDuration = Uniform(1.f, 60.f);
    // Needs the duration drawn just before: a run of 10 gets times from -2 to 12.
    t.time = Uniform(-0.2f * t.runDuration, 1.2f * t.runDuration);
    return t;
  }

 private:
  std::mt19937_64 random;
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  }
  // The distribution includes both its ends, hence n - 1: Pick(32) gives 0 to 31.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  NUVMathPointf Point(float extent) {
    // C++ leaves the order of these three calls open, so another compiler may hand the same draws
    // to different coordinates.
    return NUVMathPointf(Uniform(-extent, extent), Uniform(-extent, extent),
                         Uniform(-extent, extent));
  }
  NUVMathDirectionf Direction() {
    return NUVMathDirectionf(Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f));
  }
};

TEST(PoseArithmetic, SameBitsAsTheFormulaItReplacedOverAMillionTicksOnEveryAxis) {
  constexpr int kTicksPerAxis = 200000;  // 1.2 * 10^6 on the world axes, as many on others
  RandomTicks ticks(20261224);
  for (int which = 0; which < 7; ++which)
    for (int i = 0; i < kTicksPerAxis; ++i) {
      // The generator carries on from one axis to the next, so the ticks of an axis depend on how
      // many were drawn before it.
      const std::string difference = Difference(ticks.Next(which));
      ASSERT_EQ(difference, "") << "axis " << which << ", tick " << i;
    }
}

// The edges of the arithmetic: turns that cannot be made, non-finite and zero values, and
// cameras whose sight must be taken from the start pose.
const struct EdgeCase {
  const char* name;
  float signedAngle, time, runDuration;
  // Held as double and passed on without normalizing, so that {1, 1, 0}, a null axis or a -0
  // reaches the code under test as written.
  double axis[3];
  float target[3], origin[3], up[3], sight[3];
} edgeCases[] = {
    {"QuarterTurnAboutZ",
     360.f,
     2.5f,
     10.f,
     {0, 0, 1},
     {0, 0, 0},
     {0, -10, 0},
     {0, 0, 1},
     {0, 1, 0}},
    {"RunOfLengthZeroGivesNaNAngle",
     360.f,
     0.f,
     0.f,
     {0, 0, 1},
     {1, 2, 3},
     {4, 5, 6},
     {0, 0, 1},
     {1, 0, 0}},
    {"InfiniteAngle", kInf, 1.f, 10.f, {0, 1, 0}, {1, 2, 3}, {4, 5, 6}, {0, 1, 0}, {1, 0, 0}},
    {"NaNAngle", kNaN, 1.f, 10.f, {-1, 0, 0}, {1, 2, 3}, {4, 5, 6}, {1, 0, 0}, {0, 1, 0}},
    {"ObliqueAxis", 200.f, 2.5f, 10.f, {1, 1, 0}, {1, 2, 3}, {4, 5, 6}, {0, 0, 1}, {1, 0, 0}},
    {"AxisWithANegativeZero",
     360.f,
     2.5f,
     10.f,
     {-0., 0, 1},
     {1, 2, 3},
     {4, 5, 6},
     {0, 0, 1},
     {1, 0, 0}},
    {"InfiniteStartOrigin",
     360.f,
     2.5f,
     10.f,
     {0, 1, 0},
     {1, 2, 3},
     {kInf, 5, 6},
     {0, 0, 1},
     {1, 0, 0}},
    {"NullAxisTurnsNothing",
     360.f,
     2.5f,
     10.f,
     {0, 0, 0},
     {1, 2, 3},
     {4, 5, 6},
     {0, 0, 1},
     {1, 0, 0}},
    {"NaNAxisTurnsNothing",
     360.f,
     2.5f,
     10.f,
     {0, 0, kNaN},
     {1, 2, 3},
     {4, 5, 6},
     {0, 0, 1},
     {1, 0, 0}},
    {"InfiniteTargetTurnsNothing",
     360.f,
     2.5f,
     10.f,
     {0, 0, 1},
     {kInf, 0, 0},
     {4, 5, 6},
     {0, 0, 1},
     {1, 0, 0}},
    {"CameraOnItsTarget", 90.f, 3.f, 10.f, {0, -1, 0}, {1, 2, 3}, {1, 2, 3}, {0, -1, 0}, {1, 0, 0}},
    {"CameraOnTheAxisLooksAlongIt",
     90.f,
     3.f,
     10.f,
     {0, 0, 1},
     {1, 2, 3},
     {1, 2, 13},
     {0, 1, 0},
     {0, 0, -1}},
    {"NegativeZerosEverywhere",
     -0.f,
     -0.f,
     10.f,
     {0, 0, -1},
     {-0.f, -0.f, -0.f},
     {-0.f, -5, -0.f},
     {-0.f, -0.f, -1},
     {-0.f, 1, -0.f}},
    {"NearlyNullUp", 45.f, 1.f, 2.f, {1, 0, 0}, {0, 0, 0}, {0, 3, 4}, {1e-30f, 0, 0}, {0, -1, 0}},
    {"FarAway",
     1.f,
     7.f,
     11.f,
     {0, 0, 1},
     {3e6f, -2e6f, 1e6f},
     {-3e6f, 2e6f, 9e5f},
     {0, 0, 1},
     {1, -1, 0}},
    {"TimeBeforeTheStart",
     -720.f,
     -4.f,
     3.f,
     {0, 1, 0},
     {1, 2, 3},
     {-7, 5, 2},
     {0, 1, 0},
     {1, 0, 0}},
};

class PoseArithmeticEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PoseArithmeticEdgeTest, SameBitsAsTheFormulaItReplaced) {
  const EdgeCase& c = GetParam();
  Tick t;
  t.signedAngle = c.signedAngle;
  t.time = c.time;
  t.runDuration = c.runDuration;
  t.target = NUVMathPointf(c.target[0], c.target[1], c.target[2]);
  // The axis runs through the target, which must be set first.
  t.axis = NUVMathLine(NUVMathPoint(t.target), NUVMathVector(c.axis[0], c.axis[1], c.axis[2]));
  t.startOrigin = NUVMathPointf(c.origin[0], c.origin[1], c.origin[2]);
  t.startUp = NUVMathDirectionf(c.up[0], c.up[1], c.up[2]);
  t.startSight = NUVMathDirectionf(c.sight[0], c.sight[1], c.sight[2]);
  EXPECT_EQ(Difference(t), "");
}

// The case's name becomes the end of the test's name, so GoogleTest needs it unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(PoseArithmetic, PoseArithmeticEdgeTest, ::testing::ValuesIn(edgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The camera ApplyTime sets is that arithmetic, on the axis Bind chose and the pose captured.
class ApplyTimePoseTest : public EngineTest {};

TEST_F(ApplyTimePoseTest, CameraOfATickHasTheBitsOfTheFormulaItReplaced) {
  RandomTicks ticks(7);
  // Row k has its largest component, sign included, along world axis k: row 4 is mostly -Y. The
  // other components are not zero, so up is never parallel to the axis.
  const float ups[6][3] = {{0.9f, 0.3f, -0.2f}, {0.1f, 0.8f, 0.4f},  {-0.2f, 0.3f, 0.9f},
                           {-0.9f, 0.3f, 0.2f}, {0.1f, -0.8f, 0.4f}, {0.2f, 0.3f, -0.9f}};
  // One animator, bound again to each new camera as a user's Init would.
  NUVRbaTurntableAnimator& a = NewAnimator();
  for (int which = 0; which < 6; ++which)
    for (int i = 0; i < 200; ++i) {
      // Only target, start origin, angle, duration and time are used; axis and start pose come
      // from the animator.
      const Tick t = ticks.Next(which);
      const NUVMathDirectionf up(ups[which][0], ups[which][1], ups[which][2]);
      const NUVMathVectorf toTarget = t.target - t.startOrigin;
      const float focus = std::sqrt(toTarget * toTarget);
      // A camera on its target has no sight to set. Written this way, the test would also skip a
      // NaN length.
      if (!(focus > 0.f)) continue;
      Scene().SetCamera({t.startOrigin, NUVMathDirectionf(toTarget), up, focus});
      ASSERT_EQ(a.Bind(), S_OK);
      a.signedAngle = t.signedAngle;
      a.CaptureStart(Scene().Viewpoint(), t.runDuration, 0.f);
      // Read before ApplyTime, which replaces the scene's camera.
      const nuvtest::Camera start = Scene().GetCamera();
      a.ApplyTime(t.time);

      // Uses the time the animator holds after the call rather than the one passed in, as t.time
      // may lie outside the run.
      const Camera old =
          Reference::At(Reference::Angle(t.signedAngle, a.currentTime, t.runDuration), a.axis,
                        a.target, a.startOrigin, a.startUp, start.sight);
      const nuvtest::Camera now = Scene().GetCamera();
      const float got[9] = {now.origin.x, now.origin.y, now.origin.z, now.sight.x, now.sight.y,
                            now.sight.z,  now.up.x,     now.up.y,     now.up.z};
      const float want[9] = {old.origin.x, old.origin.y, old.origin.z, old.sight.x, old.sight.y,
                             old.sight.z,  old.up.x,     old.up.y,     old.up.z};
      // Values 0 to 2 are the origin, 3 to 5 the sight and 6 to 8 the up direction.
      for (int k = 0; k < 9; ++k)
        ASSERT_EQ(Bits(got[k]), Bits(want[k]))
            << "axis " << which << ", tick " << i << ", value " << k;
    }
}

}  // namespace
}  // namespace engine
