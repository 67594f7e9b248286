#pragma once

#include <array>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace nuvhost::render {

struct GlFunctions;
class EnvironmentMap;
class ShaderProgram;

// An environment's prefiltered light (EnvironmentMap) and the split-sum BRDF table (BrdfTable)
// in the GL: the reflection cube map with its levels of roughness, the table, and the diffuse
// light's coefficients, for environment.glsl. Deletes its textures with it, in the context it
// was made in, which has to be current then.
class EnvironmentLight {
 public:
  static constexpr int kSpecularUnit = 5;
  static constexpr int kBrdfUnit = 6;

  // False when the GL does not take the textures.
  EnvironmentLight(const GlFunctions& gl, const EnvironmentMap& map);
  ~EnvironmentLight();
  EnvironmentLight(const EnvironmentLight&) = delete;
  EnvironmentLight& operator=(const EnvironmentLight&) = delete;
  bool Ok() const { return ok_; }

  // Binds the textures to their units.
  void Bind() const;
  // The program's samplers (once, after it is built) and the frame's uniforms (on the program
  // in use): the turn from eye space into the environment's frame.
  static void SetUnits(const GlFunctions& gl, const ShaderProgram& program);
  void SetUniforms(const ShaderProgram& program, const float* environmentFromEye) const;

 private:
  const GlFunctions& gl_;
  unsigned cube_ = 0;
  unsigned table_ = 0;
  std::array<glm::vec3, 9> diffuse_{};
  bool ok_ = false;
};

}  // namespace nuvhost::render
