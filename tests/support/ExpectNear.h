#pragma once

#include <gtest/gtest.h>

#include <source_location>

namespace nuvtestsupport {

// Expects each coordinate of `p` (a point, vector or direction: anything with x, y and z)
// within `tolerance` of (x, y, z). A failure names the line of the call.
template <class XYZ>
void ExpectNear(const XYZ& p, double x, double y, double z, double tolerance,
                std::source_location at = std::source_location::current()) {
  const ::testing::ScopedTrace trace(at.file_name(), static_cast<int>(at.line()), "ExpectNear");
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

}  // namespace nuvtestsupport
