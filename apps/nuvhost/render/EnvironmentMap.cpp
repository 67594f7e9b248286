#include "render/EnvironmentMap.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "model/ModelLoader.h"
#include "render/StudioEnvironment.h"

namespace nuvhost::render {

namespace {

constexpr float kPi = 3.14159265358979f;
// Importance samples per texel of a rough level: the source's mipmaps filter what they miss.
constexpr int kSamples = 48;
// An HDR image larger than this (in pixels) is refused: its floats alone would take 200 MB.
constexpr long kMaxHdrPixels = 4096L * 4096L;
// Its file at most: four bytes a pixel unpacked, and room for the header.
constexpr std::uintmax_t kMaxHdrBytes = std::uintmax_t{4} * kMaxHdrPixels + (1U << 20);
// The equirectangular image is narrowed to this width before the cube is sampled from it.
constexpr int kEquirectWidth = 512;

// Cube face, and (s, t) in [0, 1] on it, of a direction, by the GL's table.
void FaceOf(const glm::vec3& d, int& face, float& s, float& t) {
  const glm::vec3 a = glm::abs(d);
  float sc = 0.0f, tc = 0.0f, ma = 1.0f;
  if (a.x >= a.y && a.x >= a.z) {
    face = d.x > 0.0f ? 0 : 1;
    ma = a.x;
    sc = d.x > 0.0f ? -d.z : d.z;
    tc = -d.y;
  } else if (a.y >= a.z) {
    face = d.y > 0.0f ? 2 : 3;
    ma = a.y;
    sc = d.x;
    tc = d.y > 0.0f ? d.z : -d.z;
  } else {
    face = d.z > 0.0f ? 4 : 5;
    ma = a.z;
    sc = d.z > 0.0f ? d.x : -d.x;
    tc = -d.y;
  }
  s = 0.5f * (sc / ma + 1.0f);
  t = 0.5f * (tc / ma + 1.0f);
}

// Bilinear within the face (edges clamped).
glm::vec3 Fetch(const EnvironmentMap::Level& level, const glm::vec3& d) {
  int face = 0;
  float s = 0.0f, t = 0.0f;
  FaceOf(d, face, s, t);
  const int n = level.side;
  const float x = std::clamp(s * static_cast<float>(n) - 0.5f, 0.0f, static_cast<float>(n - 1));
  const float y = std::clamp(t * static_cast<float>(n) - 0.5f, 0.0f, static_cast<float>(n - 1));
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, n - 1), y1 = std::min(y0 + 1, n - 1);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int xx, int yy) {
    const std::size_t i = ((static_cast<std::size_t>(face) * n + yy) * n + xx) * 3;
    return glm::vec3(level.rgb[i], level.rgb[i + 1], level.rgb[i + 2]);
  };
  return glm::mix(glm::mix(at(x0, y0), at(x1, y0), fx), glm::mix(at(x0, y1), at(x1, y1), fx), fy);
}

// Trilinear between a chain's levels (level 0 the sharpest).
glm::vec3 FetchLod(const std::vector<EnvironmentMap::Level>& chain, const glm::vec3& d, float lod) {
  lod = std::clamp(lod, 0.0f, static_cast<float>(chain.size() - 1));
  const int low = static_cast<int>(lod);
  const int high = std::min(low + 1, static_cast<int>(chain.size()) - 1);
  const float f = lod - static_cast<float>(low);
  const glm::vec3 a = Fetch(chain[static_cast<std::size_t>(low)], d);
  return f > 0.0f ? glm::mix(a, Fetch(chain[static_cast<std::size_t>(high)], d), f) : a;
}

// The source cube and its smaller levels, each the average of four texels of the one before.
std::vector<EnvironmentMap::Level> Chain(EnvironmentMap::Level top) {
  std::vector<EnvironmentMap::Level> chain;
  chain.push_back(std::move(top));
  while (chain.back().side > 1) {
    const EnvironmentMap::Level& above = chain.back();
    EnvironmentMap::Level next;
    next.side = above.side / 2;
    const std::size_t n = static_cast<std::size_t>(next.side), m = n * 2;
    next.rgb.assign(6 * n * n * 3, 0.0f);
    for (std::size_t f = 0; f < 6; ++f) {
      for (std::size_t y = 0; y < n; ++y) {
        for (std::size_t x = 0; x < n; ++x) {
          for (std::size_t c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < 4; ++k)
              sum += above.rgb[((f * m + 2 * y + k / 2) * m + 2 * x + k % 2) * 3 + c];
            next.rgb[((f * n + y) * n + x) * 3 + c] = sum * 0.25f;
          }
        }
      }
    }
    chain.push_back(std::move(next));
  }
  return chain;
}

glm::vec2 Hammersley(int i, int count) {
  std::uint32_t bits = static_cast<std::uint32_t>(i);
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return {static_cast<float>(i) / static_cast<float>(count),
          static_cast<float>(bits) * 2.3283064365386963e-10f};
}

// Spherical harmonics of band 0 to 2 at a unit direction.
std::array<float, 9> Harmonics(const glm::vec3& d) {
  return {0.282095f,
          0.488603f * d.y,
          0.488603f * d.z,
          0.488603f * d.x,
          1.092548f * d.x * d.y,
          1.092548f * d.y * d.z,
          0.315392f * (3.0f * d.z * d.z - 1.0f),
          1.092548f * d.x * d.z,
          0.546274f * (d.x * d.x - d.y * d.y)};
}

}  // namespace

glm::vec3 EnvironmentMap::Direction(int face, int side, float x, float y) {
  const float sc = 2.0f * (x + 0.5f) / static_cast<float>(side) - 1.0f;
  const float tc = 2.0f * (y + 0.5f) / static_cast<float>(side) - 1.0f;
  glm::vec3 d(0.0f);
  switch (face) {
    case 0:
      d = {1.0f, -tc, -sc};
      break;
    case 1:
      d = {-1.0f, -tc, sc};
      break;
    case 2:
      d = {sc, 1.0f, tc};
      break;
    case 3:
      d = {sc, -1.0f, -tc};
      break;
    case 4:
      d = {sc, -tc, 1.0f};
      break;
    default:
      d = {-sc, -tc, -1.0f};
      break;
  }
  return glm::normalize(d);
}

EnvironmentMap EnvironmentMap::Of(const std::function<glm::vec3(const glm::vec3&)>& radiance) {
  Level top;
  top.side = kSide;
  top.rgb.resize(std::size_t{6} * kSide * kSide * 3);
  for (int f = 0; f < 6; ++f) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const glm::vec3 r =
            radiance(Direction(f, kSide, static_cast<float>(x), static_cast<float>(y)));
        const std::size_t i = ((static_cast<std::size_t>(f) * kSide + y) * kSide + x) * 3;
        for (int c = 0; c < 3; ++c)
          top.rgb[i + static_cast<std::size_t>(c)] =
              std::isfinite(r[c]) ? std::max(r[c], 0.0f) : 0.0f;
      }
    }
  }
  const std::vector<Level> chain = Chain(std::move(top));
  EnvironmentMap map;
  map.specular_[0] = chain[0];

  // Each rougher level by GGX importance sampling about the texel's direction (seen head on:
  // n = v = r), each sample read from the source level whose texels are about its share of the
  // lobe's solid angle; a face a thread.
  const float texelAngle = 4.0f * kPi / (6.0f * kSide * kSide);
  for (int l = 1; l < kLevels; ++l) {
    Level& level = map.specular_[static_cast<std::size_t>(l)];
    level.side = kSide >> l;
    level.rgb.assign(std::size_t{6} * level.side * level.side * 3, 0.0f);
    const float roughness = static_cast<float>(l) / static_cast<float>(kLevels - 1);
    const float alpha = roughness * roughness, alpha2 = alpha * alpha;
    auto face = [&](int f) {
      for (int y = 0; y < level.side; ++y) {
        for (int x = 0; x < level.side; ++x) {
          const glm::vec3 n =
              Direction(f, level.side, static_cast<float>(x), static_cast<float>(y));
          const glm::vec3 helper =
              std::fabs(n.y) < 0.999f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
          const glm::vec3 tx = glm::normalize(glm::cross(helper, n)), ty = glm::cross(n, tx);
          glm::vec3 sum(0.0f);
          float weight = 0.0f;
          for (int i = 0; i < kSamples; ++i) {
            const glm::vec2 xi = Hammersley(i, kSamples);
            const float phi = 2.0f * kPi * xi.x;
            const float cosTheta = std::sqrt((1.0f - xi.y) / (1.0f + (alpha2 - 1.0f) * xi.y));
            const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
            const glm::vec3 h = glm::normalize(tx * (sinTheta * std::cos(phi)) +
                                               ty * (sinTheta * std::sin(phi)) + n * cosTheta);
            const glm::vec3 towards = 2.0f * glm::dot(n, h) * h - n;
            const float nl = glm::dot(n, towards);
            if (nl <= 0.0f) continue;
            const float denominator = cosTheta * cosTheta * (alpha2 - 1.0f) + 1.0f;
            const float distribution = alpha2 / (kPi * denominator * denominator);
            const float pdf = distribution * 0.25f;
            const float sampleAngle = 1.0f / (static_cast<float>(kSamples) * pdf + 1e-6f);
            const float lod = 0.5f * std::log2(sampleAngle / texelAngle) + 1.0f;
            sum += FetchLod(chain, towards, lod) * nl;
            weight += nl;
          }
          const glm::vec3 value = weight > 0.0f ? sum / weight : glm::vec3(0.0f);
          const std::size_t at =
              ((static_cast<std::size_t>(f) * level.side + y) * level.side + x) * 3;
          for (int c = 0; c < 3; ++c) level.rgb[at + static_cast<std::size_t>(c)] = value[c];
        }
      }
    };
    std::vector<std::thread> threads;
    for (int f = 1; f < 6; ++f) {
      // Where no thread can be had (a build without threads), the face is done here.
      try {
        threads.emplace_back(face, f);
      } catch (const std::system_error&) {
        face(f);
      }
    }
    face(0);
    for (std::thread& thread : threads) thread.join();
  }

  // The diffuse light: the environment projected onto the harmonics (each texel by its solid
  // angle) from a level of 16 a side, convolved with the cosine lobe (pi, 2 pi / 3, pi / 4 by
  // band), divided by pi.
  const Level& coarse = chain[2];
  std::array<glm::vec3, 9> sh{};
  for (int f = 0; f < 6; ++f) {
    for (int y = 0; y < coarse.side; ++y) {
      for (int x = 0; x < coarse.side; ++x) {
        const float sc =
            2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(coarse.side) - 1.0f;
        const float tc =
            2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(coarse.side) - 1.0f;
        const float solid = 4.0f / (static_cast<float>(coarse.side * coarse.side) *
                                    std::pow(1.0f + sc * sc + tc * tc, 1.5f));
        const glm::vec3 d = Direction(f, coarse.side, static_cast<float>(x), static_cast<float>(y));
        const std::size_t i =
            ((static_cast<std::size_t>(f) * coarse.side + y) * coarse.side + x) * 3;
        const glm::vec3 r(coarse.rgb[i], coarse.rgb[i + 1], coarse.rgb[i + 2]);
        const std::array<float, 9> basis = Harmonics(d);
        for (std::size_t k = 0; k < 9; ++k) sh[k] += r * (basis[k] * solid);
      }
    }
  }
  const float band[9] = {1.0f,  2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.25f,
                         0.25f, 0.25f,       0.25f,       0.25f};
  for (std::size_t k = 0; k < 9; ++k) map.diffuse_[k] = sh[k] * band[k];
  return map;
}

EnvironmentMap EnvironmentMap::Studio() {
  return Of(StudioEnvironment::Radiance);
}

glm::vec3 EnvironmentMap::DiffuseAt(const glm::vec3& normal) const {
  const std::array<float, 9> basis = Harmonics(glm::normalize(normal));
  glm::vec3 sum(0.0f);
  for (std::size_t k = 0; k < 9; ++k) sum += diffuse_[k] * basis[k];
  return glm::max(sum, glm::vec3(0.0f));
}

glm::vec3 EnvironmentMap::SpecularAt(const glm::vec3& direction, float roughness) const {
  const std::vector<Level> levels(specular_.begin(), specular_.end());
  return FetchLod(levels, glm::normalize(direction),
                  std::clamp(roughness, 0.0f, 1.0f) * static_cast<float>(kLevels - 1));
}

std::optional<EnvironmentMap> EnvironmentMap::FromFile(const std::string& path,
                                                       std::string& error) {
  // A FIFO or a device given by mistake would block the reading for ever, or never end.
  if (!model::ModelLoader::CheckFile(path, error)) {
    error = path + ": cannot read the environment (" +
            error.substr(std::min(error.size(), path.size() + 2)) + ")";
    return std::nullopt;
  }
  // Even unpacked, the largest image taken is 64 MiB: a larger file is refused before it is read.
  std::error_code sized;
  if (std::filesystem::file_size(path, sized) > kMaxHdrBytes && !sized) {
    error = path + ": the environment image is too large (at most 4096x4096 pixels)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<stbi_uc> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if ((!in.good() && !in.eof()) || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    error = path + ": cannot read the environment (cannot read the file)";
    return std::nullopt;
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0 ||
      stbi_is_hdr_from_memory(bytes.data(), length) == 0) {
    error = path + ": cannot read the environment (not a Radiance HDR image)";
    return std::nullopt;
  }
  if (static_cast<long>(width) * height > kMaxHdrPixels) {
    error = path + ": the environment image is too large (at most 4096x4096 pixels)";
    return std::nullopt;
  }
  const std::unique_ptr<float, void (*)(void*)> pixels(
      stbi_loadf_from_memory(bytes.data(), length, &width, &height, &channels, 3), stbi_image_free);
  const char* why = stbi_failure_reason();
  if (!pixels || width < 2 || height < 1) {
    error = path + ": cannot read the environment (" +
            (why != nullptr && *why != '\0' ? why : "damaged") + ")";
    return std::nullopt;
  }
  // Narrowed by averaging whole pixels, so that a small bright sun is kept as its light, not
  // missed or caught by the cube's sampling.
  const int step = std::max(1, width / kEquirectWidth);
  const int w = width / step, h = std::max(1, height / step);
  std::vector<glm::vec3> image(static_cast<std::size_t>(w) * h, glm::vec3(0.0f));
  for (int y = 0; y < h * step && y < height; ++y) {
    for (int x = 0; x < w * step; ++x) {
      const float* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
      glm::vec3 v(p[0], p[1], p[2]);
      for (int c = 0; c < 3; ++c) v[c] = std::isfinite(v[c]) ? std::clamp(v[c], 0.0f, 1e5f) : 0.0f;
      image[static_cast<std::size_t>(y / step) * w + x / step] +=
          v / static_cast<float>(step * step);
    }
  }
  auto radiance = [&](const glm::vec3& d) {
    // Longitude 0 (the image's middle) towards -Z, growing towards +X.
    const float u = std::atan2(d.x, -d.z) / (2.0f * kPi) + 0.5f;
    const float v = std::acos(std::clamp(d.y, -1.0f, 1.0f)) / kPi;
    const float fx = u * static_cast<float>(w) - 0.5f, fy = v * static_cast<float>(h) - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    auto at = [&](int x, int y) {
      x = ((x % w) + w) % w;
      y = std::clamp(y, 0, h - 1);
      return image[static_cast<std::size_t>(y) * w + x];
    };
    return glm::mix(glm::mix(at(x0, y0), at(x0 + 1, y0), ax),
                    glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), ax), ay);
  };
  return Of(radiance);
}

}  // namespace nuvhost::render
