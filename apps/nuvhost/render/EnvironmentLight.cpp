/*
 * Uploads the prefiltered cube levels and the BRDF table once, in the constructor, and copies the
 * diffuse coefficients, so the map is not needed afterwards. A program gets its sampler units once
 * through SetUnits; for drawing, Bind attaches the textures to those same units and SetUniforms
 * passes the coefficients, the rotation and the level range.
 */
#include "render/EnvironmentLight.h"

#include <glm/gtc/type_ptr.hpp>

#include "render/BrdfTable.h"
#include "render/EnvironmentMap.h"
#include "render/GlFunctions.h"
#include "render/ShaderProgram.h"

namespace nuvhost::render {

EnvironmentLight::EnvironmentLight(const GlFunctions& gl, const EnvironmentMap& map)
    : gl_(gl), diffuse_(map.Diffuse()) {
  // Drains errors left by earlier calls, so that the check at the end reports only this
  // constructor's.
  while (gl_.GetError() != GL_NO_ERROR) {
  }
  gl_.GenTextures(1, &cube_);
  gl_.GenTextures(1, &table_);
  gl_.BindTexture(GL_TEXTURE_CUBE_MAP, cube_);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const auto& levels = map.Specular();
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const int side = levels[l].side;
    // Floats in one face, the six lying one after another in the GL's order: at side 16 a face
    // takes 768, so face 2 starts at 1536.
    const std::size_t face = static_cast<std::size_t>(side) * side * 3;
    for (int f = 0; f < 6; ++f) {
      gl_.TexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), static_cast<GLint>(l),
                     GL_RGB16F, side, side, 0, GL_RGB, GL_FLOAT,
                     levels[l].rgb.data() + face * static_cast<std::size_t>(f));
    }
  }
  gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
  // Without this limit a chain that stops before 1x1 would be incomplete and could not be sampled
  // with mipmaps.
  gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL,
                    static_cast<GLint>(levels.size() - 1));
  gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
    gl_.TexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
  gl_.BindTexture(GL_TEXTURE_CUBE_MAP, 0);

  const BrdfTable brdf;
  gl_.BindTexture(GL_TEXTURE_2D, table_);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RG16F, BrdfTable::kSide, BrdfTable::kSide, 0, GL_RG, GL_FLOAT,
                 brdf.ScaleBias().data());
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamped, as repeating would blend grazing views with head-on ones, and the smoothest row with
  // the roughest.
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  // Desktop GLs filter across a cube's faces only when asked; GLES always does, and WebGL2
  // refuses the switch as an unknown capability.
#ifndef NUV_RENDER_GLES
  gl_.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
#endif
  ok_ = gl_.GetError() == GL_NO_ERROR;
}

EnvironmentLight::~EnvironmentLight() {
  if (cube_ != 0) gl_.DeleteTextures(1, &cube_);
  if (table_ != 0) gl_.DeleteTextures(1, &table_);
}

// Ends with unit 0 active, so that later code binding a texture without choosing a unit does not
// replace the table.
void EnvironmentLight::Bind() const {
  gl_.ActiveTexture(GL_TEXTURE0 + kSpecularUnit);
  gl_.BindTexture(GL_TEXTURE_CUBE_MAP, cube_);
  gl_.ActiveTexture(GL_TEXTURE0 + kBrdfUnit);
  gl_.BindTexture(GL_TEXTURE_2D, table_);
  gl_.ActiveTexture(GL_TEXTURE0);
}

// Uniform1i writes to the program in use, so this program has to be current.
void EnvironmentLight::SetUnits(const GlFunctions& gl, const ShaderProgram& program) {
  gl.Uniform1i(program.Uniform("uSpecularMap"), kSpecularUnit);
  gl.Uniform1i(program.Uniform("uBrdfTable"), kBrdfUnit);
}

void EnvironmentLight::SetUniforms(const ShaderProgram& program,
                                   const float* environmentFromEye) const {
  gl_.Uniform3fv(program.Uniform("uDiffuseLight"), 9, glm::value_ptr(diffuse_[0]));
  gl_.UniformMatrix3fv(program.Uniform("uEnvironmentFromEye"), 1, GL_FALSE, environmentFromEye);
  // The last level's index: level l holds roughness l / (kLevels - 1), so roughness 0.5 lies
  // halfway down the chain.
  gl_.Uniform1f(program.Uniform("uSpecularLevels"),
                static_cast<float>(EnvironmentMap::kLevels - 1));
}

}  // namespace nuvhost::render
