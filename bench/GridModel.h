#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// Writes to path, as OBJ without normals, a grid of side n (2 n^2 triangles, n chosen for about
// `triangles`) over a wave, so that the normals differ everywhere; false when it cannot.
inline bool WriteGridObj(const std::string& path, long triangles) {
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 2.0)));
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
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
  return std::fclose(out) == 0;
}
