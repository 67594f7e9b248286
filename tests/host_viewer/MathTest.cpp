/*
 * Checks the geometry value types with literal inputs: rotations about a line, normalising of
 * vectors and directions, norms, and the small single-precision operators. Two tables drive
 * parameterised tests, and the remaining tests stand alone and share nothing but constants.
 * Results that pass through sines, cosines or inexact roots are compared within a tolerance, while
 * values that must come out unchanged or correctly rounded are compared exactly. Degenerate input
 * gets as much attention as ordinary input: null, NaN, infinite, huge and subnormal components
 * have a defined outcome that callers can rely on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "ExpectNear.h"
#include "NUVMath.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The double arithmetic of one transformation or normalisation, to a few units of rounding.
constexpr double kTolerance = 1e-12;

// Rotations by a quarter turn about the world axes through the origin: the right-hand rule.
struct QuarterTurnCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters and digits.
  const char* name;
  NUVMathVector axis;
  NUVMathVector input;
  NUVMathVector expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const QuarterTurnCase& c, std::ostream* os) {
  *os << c.name;
}

class QuarterTurn : public testing::TestWithParam<QuarterTurnCase> {};

TEST_P(QuarterTurn, FollowsTheRightHandRule) {
  const QuarterTurnCase& c = GetParam();
  // The line passes through the origin, so the transformation has no translation and the same
  // expected triple serves for the point and for the vector below.
  const NUVMathTransformation t(kPi / 2, NUVMathLine(NUVMathPoint(), c.axis));
  const NUVMathPoint moved = t * NUVMathPoint(c.input.x, c.input.y, c.input.z);
  EXPECT_XYZ_NEAR(moved, c.expected.x, c.expected.y, c.expected.z, kTolerance);
  EXPECT_XYZ_NEAR(t * c.input, c.expected.x, c.expected.y, c.expected.z, kTolerance);
}

// The columns are name, axis, input and expected result. The axis of length 7 must turn by the
// same quarter as a unit axis, without scaling the result.
const QuarterTurnCase quarterTurns[] = {
    {"XToYAboutZ", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {"YToZAboutX", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"ZToXAboutY", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {"YToMinusXAboutZ", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {"ZToMinusYAboutX", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"XToMinusZAboutY", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {"XToMinusYAboutMinusZ", {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    {"UnnormalisedAxis", {0, 0, 7}, {1, 0, 0}, {0, 1, 0}},
    {"AlongTheAxisStays", {0, 0, 1}, {0, 0, 3}, {0, 0, 3}},
};

INSTANTIATE_TEST_SUITE_P(Math, QuarterTurn, testing::ValuesIn(quarterTurns),
                         [](const auto& info) { return std::string(info.param.name); });

// The point is turned as an offset from the line: (2, 1, 5) less (1, 1, 0) is (1, 0, 5), which
// turns to (0, 1, 5) and lands on (1, 2, 5) when the line's origin is added back.
TEST(MathTransformation, RotatesAboutALineNotThroughTheOrigin) {
  const NUVMathLine line(NUVMathPoint(1, 1, 0), NUVMathVector(0, 0, 1));
  const NUVMathTransformation t(kPi / 2, line);
  EXPECT_XYZ_NEAR(t * NUVMathPoint(2, 1, 5), 1, 2, 5, kTolerance);
  EXPECT_XYZ_NEAR(t * NUVMathPoint(1, 1, -4), 1, 1, -4, kTolerance);  // points of the line stay
  EXPECT_XYZ_NEAR(t * NUVMathVector(1, 0, 0), 0, 1, 0, kTolerance);   // vectors are not translated
  // A tilted axis: a third of a turn about (1, 1, 1) through (1, 2, 3) cycles the offsets.
  const NUVMathTransformation third(2 * kPi / 3,
                                    NUVMathLine(NUVMathPoint(1, 2, 3), NUVMathVector(1, 1, 1)));
  // The offset from the line's origin is (1, 0, 0); the cycle takes it to (0, 1, 0), and adding
  // (1, 2, 3) gives (1, 3, 3).
  EXPECT_XYZ_NEAR(third * NUVMathPoint(2, 2, 3), 1, 3, 3, kTolerance);
}

// The camera of the default view turned a quarter of a run of 360 degrees about +Z through
// the point it looks at, computed as the turntable does.
TEST(MathTransformation, QuarterTurnOfTheDefaultCamera) {
  const NUVMathPointf origin(0.f, -10.f, 0.f);
  const NUVMathDirectionf sight(0.f, 1.f, 0.f);
  // These values are small whole numbers, so the float sum -10 + 10 * 1 is exactly 0 and the
  // target can be compared without a tolerance.
  const NUVMathPointf target = origin + 10.f * sight;
  EXPECT_EQ(target.x, 0.f);
  EXPECT_EQ(target.y, 0.f);
  EXPECT_EQ(target.z, 0.f);

  // Regrouping these float operations could change the last bit, which the exact comparison below
  // would notice. The quotient 2.5 / 10 is the quarter of the full turn.
  const float angle = ((360.f * 0.017453292f) * 2.5f) / 10.f;
  EXPECT_EQ(angle, 1.5707964f);
  NUVMathVector axisVector(0., 0., 1.);
  ASSERT_EQ(axisVector.Normalize(), 0);
  const NUVMathTransformation t(angle, NUVMathLine(NUVMathPoint(target), axisVector));

  const NUVMathPoint moved = t * NUVMathPoint(origin);
  const NUVMathPointf newOrigin(static_cast<float>(moved.x), static_cast<float>(moved.y),
                                static_cast<float>(moved.z));
  // The float angle exceeds a true quarter turn by about 4.4e-8, which at a radius of 10 moves the
  // camera by about 4.4e-7, well inside the tolerance. Turning about Z leaves z alone, so that one
  // is exact.
  EXPECT_NEAR(newOrigin.x, 10.f, 1e-5f);
  EXPECT_NEAR(newOrigin.y, 0.f, 1e-5f);
  EXPECT_EQ(newOrigin.z, 0.f);

  NUVMathDirection up;
  NUVMathDirectionf(0.f, 0.f, 1.f).GetValue(up);
  const NUVMathVector newUp = t * NUVMathVector(up);
  // The up direction is parallel to the axis, so the turn must leave it, and narrowing and
  // normalising it again must still give exactly 1.
  EXPECT_EQ(NUVMathDirectionf(static_cast<float>(newUp.x), static_cast<float>(newUp.y),
                              static_cast<float>(newUp.z))
                .z,
            1.f);

  // From about (10, 0, 0) back to the target is (-10, 0, 0), so the camera now looks along -X.
  const NUVMathDirectionf newSight(target - newOrigin);
  EXPECT_NEAR(newSight.x, -1.f, 1e-6f);
  EXPECT_NEAR(newSight.y, 0.f, 1e-6f);
  EXPECT_EQ(newSight.z, 0.f);
}

TEST(MathTransformation, WithoutAUsableAxisOrAngleIsTheIdentity) {
  const NUVMathTransformation identity;
  // Two of these lines have no usable direction and two have a usable direction but no finite
  // angle. The first two lie away from the origin, so a translation left over from the line's
  // origin would show up.
  const NUVMathTransformation cases[] = {
      NUVMathTransformation(1.0, NUVMathLine(NUVMathPoint(5, 5, 5), NUVMathVector(0, 0, 0))),
      NUVMathTransformation(1.0, NUVMathLine(NUVMathPoint(5, 5, 5), NUVMathVector(kNaN, 0, 1))),
      NUVMathTransformation(kNaN, NUVMathLine(NUVMathPoint(), NUVMathVector(0, 0, 1))),
      NUVMathTransformation(kInf, NUVMathLine(NUVMathPoint(), NUVMathVector(0, 0, 1))),
  };
  for (const NUVMathTransformation& t : cases) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.translation[i], 0.);
      for (int j = 0; j < 3; ++j) EXPECT_EQ(t.matrix[i][j], identity.matrix[i][j]);
    }
  }
}

// Directions normalise on construction; what cannot be normalised becomes the null direction.
struct DirectionCase {
  const char* name;
  float x, y, z;
  // The expected answer of IsNull; where it is true, the expected components below are zeros.
  bool null;
  float ex, ey, ez;
};

void PrintTo(const DirectionCase& c, std::ostream* os) {
  *os << c.name;
}

class Directionf : public testing::TestWithParam<DirectionCase> {};

// Builds the direction from three components and again from a vector, since the two constructors
// must agree to the last bit.
TEST_P(Directionf, NormalisesOrStaysNull) {
  const DirectionCase& c = GetParam();
  const NUVMathDirectionf d(c.x, c.y, c.z);
  EXPECT_EQ(d.IsNull(), c.null);
  EXPECT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
  // Equality holds between 0 and -0, so the sign of a zero component is not checked here.
  EXPECT_EQ(d.x, c.ex);
  EXPECT_EQ(d.y, c.ey);
  EXPECT_EQ(d.z, c.ez);
  const NUVMathDirectionf fromVector{NUVMathVectorf(c.x, c.y, c.z)};
  EXPECT_EQ(fromVector.x, d.x);
  EXPECT_EQ(fromVector.y, d.y);
  EXPECT_EQ(fromVector.z, d.z);
}

const float kF = std::numeric_limits<float>::infinity();
const float kFNaN = std::numeric_limits<float>::quiet_NaN();
// Computed in double and rounded to float once, because the test compares it exactly.
const float kThird = static_cast<float>(1.0 / std::sqrt(3.0));

// The square of 3e38 overflows a float and the square of 1e-45 underflows to zero, yet both rows
// expect a unit direction. A plain float sum of squares would fail them.
const DirectionCase directions[] = {
    {"Null", 0.f, 0.f, 0.f, true, 0.f, 0.f, 0.f},
    {"NegativeZeros", -0.f, -0.f, -0.f, true, 0.f, 0.f, 0.f},
    {"NaN", kFNaN, 0.f, 1.f, true, 0.f, 0.f, 0.f},
    {"Infinite", kF, 0.f, 0.f, true, 0.f, 0.f, 0.f},
    {"ThreeFourFive", 3.f, 4.f, 0.f, false, 0.6f, 0.8f, 0.f},
    {"Diagonal", 2.f, 2.f, 2.f, false, kThird, kThird, kThird},
    {"Largest", 3e38f, -3e38f, 0.f, false, 0.70710678f, -0.70710678f, 0.f},
    {"Subnormal", 0.f, 1e-45f, 0.f, false, 0.f, 1.f, 0.f},
};

INSTANTIATE_TEST_SUITE_P(Math, Directionf, testing::ValuesIn(directions),
                         [](const auto& info) { return std::string(info.param.name); });

// Normalize answers 0 on success and -1 on failure. After a failure the components keep their old
// values, unlike a direction, which becomes null for the same input.
TEST(MathVector, NormalizeLeavesWhatItCannotNormalise) {
  NUVMathVector null(0, 0, 0);
  EXPECT_EQ(null.Normalize(), -1);
  EXPECT_EQ(null.x, 0.);
  EXPECT_EQ(null.y, 0.);
  EXPECT_EQ(null.z, 0.);

  NUVMathVector nan(kNaN, 1, 2);
  EXPECT_EQ(nan.Normalize(), -1);
  EXPECT_TRUE(std::isnan(nan.x));
  EXPECT_EQ(nan.y, 1.);

  NUVMathVector inf(kInf, 0, 0);
  EXPECT_EQ(inf.Normalize(), -1);
  EXPECT_EQ(inf.x, kInf);

  NUVMathVector axis(0, 0, -0.25);
  EXPECT_EQ(axis.Normalize(), 0);
  EXPECT_EQ(axis.z, -1.);
  EXPECT_EQ(axis.x, 0.);

  // The squares of these overflow or underflow; the unit vector is still found.
  NUVMathVector huge(1e300, -1e300, 0);
  EXPECT_EQ(huge.Normalize(), 0);
  EXPECT_XYZ_NEAR(huge, std::sqrt(0.5), -std::sqrt(0.5), 0, kTolerance);
  // Subnormal doubles are about 4.9e-324 apart, so 3e-320 is only some 6000 steps from zero and
  // the ratio is good to about four digits.
  NUVMathVector tiny(3e-320, 0, 4e-320);
  EXPECT_EQ(tiny.Normalize(), 0);
  EXPECT_XYZ_NEAR(tiny, 0.6, 0, 0.8, 1e-3);  // the subnormal inputs hold few digits
}

TEST(MathVector, NormHandlesTheWholeRange) {
  // The squares 9, 16 and 144 add up to 169, whose root is exactly 13.
  EXPECT_EQ(NUVMathVector(3, 4, 12).Norm(), 13.);
  EXPECT_EQ(NUVMathVector(0, 0, 0).Norm(), 0.);
  // The squares here would exceed the largest double, about 1.8e308. The allowed error of 1e186 is
  // a relative error of 2e-15.
  EXPECT_NEAR(NUVMathVector(3e200, 4e200, 0).Norm(), 5e200, 1e186);
  EXPECT_EQ(NUVMathVector(kInf, -kInf, 0).Norm(), kInf);
  EXPECT_TRUE(std::isnan(NUVMathVector(kNaN, 0, 0).Norm()));
}

TEST(MathDirection, DoublePrecisionFollowsTheSameRule) {
  const NUVMathDirection d(0, -3, 4);
  EXPECT_EQ(d.x, 0.);
  EXPECT_EQ(d.y, -0.6);
  EXPECT_EQ(d.z, 0.8);
  const NUVMathDirection null{NUVMathVector(0, 0, 0)};
  EXPECT_EQ(null.x, 0.);
  EXPECT_EQ(null.y, 0.);
  EXPECT_EQ(null.z, 0.);
  const NUVMathDirection nan(kNaN, 1, 0);
  EXPECT_EQ(nan.x, 0.);
  EXPECT_EQ(nan.y, 0.);

  // Widening keeps the float value bit for bit.
  const NUVMathDirectionf f(1.f, 2.f, 3.f);
  // Normalising again in double would alter the low bits, so the widened direction is only as
  // close to unit length as the float one was.
  NUVMathDirection wide;
  f.GetValue(wide);
  EXPECT_EQ(wide.x, static_cast<double>(f.x));
  EXPECT_EQ(wide.y, static_cast<double>(f.y));
  EXPECT_EQ(wide.z, static_cast<double>(f.z));
}

TEST(MathLine, NormalisesItsDirectionOrKeepsItNull) {
  const NUVMathLine line(NUVMathPoint(1, 2, 3), NUVMathVector(0, 5, 0));
  EXPECT_EQ(line.direction.y, 1.);
  EXPECT_EQ(line.origin.z, 3.);
  const NUVMathLine null(NUVMathPoint(), NUVMathVector(0, 0, 0));
  EXPECT_EQ(null.direction.Norm(), 0.);
  // A default line points along X and so is usable as an axis, unlike the line built from a null
  // vector above.
  const NUVMathLine byDefault;
  EXPECT_EQ(byDefault.direction.x, 1.);
}

TEST(MathValues, SinglePrecisionOperators) {
  const NUVMathVectorf v = 2.f * NUVMathDirectionf(0.f, 0.f, 1.f);
  EXPECT_EQ(v.z, 2.f);
  // The product of two vectors is the dot product: 4 + 10 + 18 = 32.
  EXPECT_EQ(NUVMathVectorf(1.f, 2.f, 3.f) * NUVMathVectorf(4.f, 5.f, 6.f), 32.f);
  const NUVMathVectorf fromDirection{NUVMathDirectionf(0.f, 3.f, 4.f)};
  EXPECT_EQ(fromDirection.y, 0.6f);
  // The expectation repeats the float arithmetic instead of saying 1, because 0.6f and 0.8f are
  // rounded and their squares need not add up to exactly 1.
  EXPECT_EQ(fromDirection.SquareNorm(), 0.6f * 0.6f + 0.8f * 0.8f);
}

}  // namespace
