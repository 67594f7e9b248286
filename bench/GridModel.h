#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

// The height of the grids' wave over (x, y) in 0 to 1.
inline double GridWave(double x, double y) {
  return 0.05 * std::sin(20 * x) * std::cos(20 * y);
}

// The side of a grid of about `triangles` triangles (two a square).
inline int GridSide(long triangles) {
  return static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 2.0)));
}

// Writes to path, as OBJ without normals, a grid of side n (2 n^2 triangles, n chosen for about
// `triangles`) over a wave, so that the normals differ everywhere; false when it cannot.
inline bool WriteGridObj(const std::string& path, long triangles) {
  const int n = GridSide(triangles);
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double x = static_cast<double>(i) / n, y = static_cast<double>(j) / n;
      std::fprintf(out, "v %.6f %.6f %.6f\n", x, y, GridWave(x, y));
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

// The same grid as binary STL, its facet normals zero (as they are ignored).
inline bool WriteGridStl(const std::string& path, long triangles) {
  const int n = GridSide(triangles);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const char header[80] = {};
  const std::uint32_t count = 2u * static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(n);
  bool ok = std::fwrite(header, sizeof header, 1, out) == 1 &&
            std::fwrite(&count, sizeof count, 1, out) == 1;
  auto corner = [n](int i, int j, float* to) {
    const double x = static_cast<double>(i) / n, y = static_cast<double>(j) / n;
    to[0] = static_cast<float>(x);
    to[1] = static_cast<float>(y);
    to[2] = static_cast<float>(GridWave(x, y));
  };
  for (int i = 0; i < n && ok; ++i) {
    for (int j = 0; j < n && ok; ++j) {
      // Normal, three corners, attribute bytes: 50 bytes a facet.
      float facets[2][12] = {};
      corner(i, j, &facets[0][3]);
      corner(i + 1, j, &facets[0][6]);
      corner(i + 1, j + 1, &facets[0][9]);
      corner(i, j, &facets[1][3]);
      corner(i + 1, j + 1, &facets[1][6]);
      corner(i, j + 1, &facets[1][9]);
      const std::uint16_t attributes = 0;
      for (const auto& facet : facets) {
        ok = ok && std::fwrite(facet, sizeof facet, 1, out) == 1 &&
             std::fwrite(&attributes, sizeof attributes, 1, out) == 1;
      }
    }
  }
  return std::fclose(out) == 0 && ok;
}

// The grid of about `triangles` triangles as `format` ("obj" or "stl") in folder, written once
// and found again by its name; empty when it cannot be written.
inline std::string WriteGridFile(const std::string& folder, const std::string& format,
                                 long triangles) {
  std::string path = folder + "/grid" + std::to_string(triangles) + "." + format;
  if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
    std::fclose(existing);
    return path;
  }
  const bool written =
      format == "obj" ? WriteGridObj(path, triangles) : WriteGridStl(path, triangles);
  return written ? path : "";
}
