#pragma once

#include <array>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

namespace nuvhost::render {

// An environment's light, prefiltered once for the split-sum approximation of image-based
// light: a small cube map whose levels hold the glossy reflection of increasing roughness
// (GGX, sampled by importance from a mipmapped copy of the environment so that few samples
// suffice), and the diffuse light as nine spherical-harmonic coefficients. Made on the CPU,
// which on a software GL is much faster than rendering the passes. Directions in the
// environment's frame (+Y up); cube faces in the GL's order and orientation (+X, -X, +Y, -Y,
// +Z, -Z, rows from the face's t = 0).
class EnvironmentMap {
 public:
  static constexpr int kSide = 64;   // of the sharpest level, per face
  static constexpr int kLevels = 5;  // roughness 0, 0.25, ... 1, each half the side before
  struct Level {
    int side = 0;
    std::vector<float> rgb;  // six faces, side x side each
  };

  // The built-in studio (StudioEnvironment).
  static EnvironmentMap Studio();
  // An equirectangular Radiance HDR image (longitude across, the zenith at the top row); empty,
  // with one line in error naming the file, for one that cannot be read.
  static std::optional<EnvironmentMap> FromFile(const std::string& path, std::string& error);
  // Of any radiance by direction.
  static EnvironmentMap Of(const std::function<glm::vec3(const glm::vec3&)>& radiance);

  const std::array<Level, kLevels>& Specular() const { return specular_; }
  // The coefficients (l = 0, 1, 2; m = -l..l in order) of the irradiance divided by pi: the
  // light a white Lambertian surface facing a direction gives back.
  const std::array<glm::vec3, 9>& Diffuse() const { return diffuse_; }
  glm::vec3 DiffuseAt(const glm::vec3& normal) const;
  // The prefiltered reflection of roughness (0 to 1) in a direction, as the GL samples it.
  glm::vec3 SpecularAt(const glm::vec3& direction, float roughness) const;

  // The direction of texel (x, y) of face `face` on a cube of `side`.
  static glm::vec3 Direction(int face, int side, float x, float y);

 private:
  std::array<Level, kLevels> specular_;
  std::array<glm::vec3, 9> diffuse_{};
};

}  // namespace nuvhost::render
