#pragma once

#include <gtest/gtest.h>

namespace nuvtestsupport {

// Expects each coordinate of `p` (a point, vector or direction: anything with x, y and z)
// within `tolerance` of (x, y, z). Called through EXPECT_XYZ_NEAR, which passes the caller's
// file and line, so that a failure names the line of the call. (A defaulted
// std::source_location would do the same, but clang-tidy 14 cannot parse it with GCC 12's
// library, and the tests are checked too.)
template <class XYZ>
void ExpectNear(const char* file, int line, const XYZ& p, double x, double y, double z,
                double tolerance) {
  const ::testing::ScopedTrace trace(file, line, "EXPECT_XYZ_NEAR");
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

}  // namespace nuvtestsupport

#define EXPECT_XYZ_NEAR(p, x, y, z, tolerance) \
  ::nuvtestsupport::ExpectNear(__FILE__, __LINE__, (p), (x), (y), (z), (tolerance))
