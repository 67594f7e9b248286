#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace nuvtestsupport {

// An OBJ globe of radius `radius`, Y up, a little flattened at the poles and with one ridge
// from pole to pole, so that a picture of it shows which way it turns: the same model in any
// unit, its coordinates worked out in double and written in full.
inline std::string ScaledGlobeObj(double radius) {
  constexpr int kRings = 16, kSegments = 24;
  constexpr double kPi = 3.14159265358979323846;
  std::string obj;
  char line[128];
  for (int i = 0; i <= kRings; ++i) {
    const double theta = kPi * i / kRings;
    for (int j = 0; j < kSegments; ++j) {
      const double phi = 2.0 * kPi * j / kSegments;
      const double r = radius * (j == 3 && i > 0 && i < kRings ? 1.3 : 1.0);
      std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", r * std::sin(theta) * std::cos(phi),
                    r * std::cos(theta) * 0.8, r * std::sin(theta) * std::sin(phi));
      obj += line;
    }
  }
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSegments; ++j) {
      const int a = i * kSegments + j + 1, b = i * kSegments + (j + 1) % kSegments + 1;
      const int c = b + kSegments, d = a + kSegments;
      std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
      obj += line;
    }
  }
  return obj;
}

// The share of the pixels of two pictures of the same size (RGBA or RGB, `channels` bytes a
// pixel) that differ by more than `tolerance` in a channel: 1 for pictures of other sizes.
inline double ShareDiffering(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                             int channels = 4, int tolerance = 24) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  std::size_t differing = 0;
  for (std::size_t at = 0; at + channels <= a.size(); at += channels) {
    for (int c = 0; c < channels; ++c) {
      if (std::abs(a[at + c] - b[at + c]) > tolerance) {
        ++differing;
        break;
      }
    }
  }
  return static_cast<double>(differing) * channels / static_cast<double>(a.size());
}

}  // namespace nuvtestsupport
