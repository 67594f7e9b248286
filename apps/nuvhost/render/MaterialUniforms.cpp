/*
 * Turns one material into what a surface program needs, in two stages. When a program is chosen,
 * the material and the mesh's abilities are reduced to a set of flags, and those flags become the
 * preprocessor text that selects the shader variant. When a range is drawn, the same flags decide
 * which textures are bound and which transforms are sent. The flags used for drawing must be those
 * the program was built with, or it would sample maps that were not bound. Nothing is kept here
 * between calls; the state lives in the GL and in the program.
 */
#include "render/MaterialUniforms.h"

#include <algorithm>
#include <cmath>

#include "render/GlFunctions.h"
#include "render/ShaderProgram.h"

namespace nuvhost::render {

namespace {

// The slot holds two rows of three, while the GL reads a mat3 by columns. For example {2, 0, 0.5,
// 0, 3, 0.25} is sent as {2, 0, 0, 0, 3, 0, 0.5, 0.25, 1}, giving u' = 2u + 0.5 and v' = 3v +
// 0.25.
void SetTransform(const GlFunctions& gl, const ShaderProgram& program, const char* name,
                  const model::TextureSlot& slot) {
  const float* m = slot.transform;
  // Column by column: (u', v') = rows 0 and 1 of the matrix times (u, v, 1).
  const float matrix[9] = {m[0], m[3], 0.0f, m[1], m[4], 0.0f, m[2], m[5], 1.0f};
  gl.UniformMatrix3fv(program.Uniform(name), 1, GL_FALSE, matrix);
}

// An index outside the list changes nothing, so the unit keeps what it had. Otherwise the unit is
// left active, which Set undoes at its end.
void Bind(const GlFunctions& gl, int unit, int texture, const std::vector<unsigned>& textures) {
  if (texture < 0 || static_cast<std::size_t>(texture) >= textures.size()) return;
  gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  gl.BindTexture(GL_TEXTURE_2D, textures[static_cast<std::size_t>(texture)]);
}

}  // namespace

// Each early return leaves the remaining flags false. The base flag is taken before the
// coordinates are checked, so the caller answers for it.
MaterialUniforms::Maps MaterialUniforms::MapsOf(const model::Material& material, bool baseTexture,
                                                bool coordinates, bool fullMaterial,
                                                bool tangents) {
  Maps maps;
  maps.base = baseTexture;
  if (!coordinates) return maps;
  maps.emissive = material.emission.texture >= 0;
  if (!fullMaterial) return maps;
  maps.metalRough = material.metallicRoughness.texture >= 0;
  maps.normal = material.normal.texture >= 0;
  maps.occlusion = material.occlusion.texture >= 0;
  // With no clearcoat its maps are ignored even if the material names them, which spares the
  // variant their lookups.
  if (material.clearcoat > 0.0f) {
    maps.coat = material.clearcoatMap.texture >= 0;
    maps.coatRough = material.clearcoatRoughnessMap.texture >= 0;
    maps.coatNormal = material.clearcoatNormal.texture >= 0;
  }
  maps.thickness = material.transmission > 0.0f && material.thickness > 0.0f &&
                   material.thicknessMap.texture >= 0;
  // Must follow the two normal map flags it reads: tangents serve nothing else.
  maps.tangents = tangents && (maps.normal || maps.coatNormal);
  return maps;
}

// Renderer uses the resulting text as part of its key for built programs, so equal input must give
// equal text: keep the order fixed.
std::string MaterialUniforms::Defines(const model::Material& material, const Maps& maps) {
  std::string defines;
  if (maps.Any()) defines += "#define NUV_TEXTURED\n";
  if (maps.base) defines += "#define NUV_BASE_MAP\n";
  if (maps.metalRough) defines += "#define NUV_METAL_ROUGH_MAP\n";
  if (maps.normal) defines += "#define NUV_NORMAL_MAP\n";
  if (maps.occlusion) defines += "#define NUV_OCCLUSION_MAP\n";
  if (maps.emissive) defines += "#define NUV_EMISSIVE_MAP\n";
  if (maps.coat) defines += "#define NUV_CLEARCOAT_MAP\n";
  if (maps.coatRough) defines += "#define NUV_CLEARCOAT_ROUGH_MAP\n";
  if (maps.coatNormal) defines += "#define NUV_CLEARCOAT_NORMAL_MAP\n";
  if (maps.thickness) defines += "#define NUV_THICKNESS_MAP\n";
  if (maps.tangents) defines += "#define NUV_TANGENTS\n";
  if (material.clearcoat > 0.0f) defines += "#define NUV_CLEARCOAT\n";
  if (material.transmission > 0.0f) defines += "#define NUV_TRANSMIT\n";
  if (maps.normal || maps.coatNormal || material.transmission > 0.0f)
    defines += "#define NUV_EYE_POSITION\n";
  // An opaque material adds neither define.
  if (material.alpha == model::Material::kMask) defines += "#define NUV_MASK\n";
  if (material.alpha == model::Material::kBlend) defines += "#define NUV_BLEND\n";
  return defines;
}

// The program must be in use, since these calls act on the current one. It keeps the values, so
// drawing need not repeat them. Set does not bind the texture for uBehind; Renderer does, when it
// copies the picture.
void MaterialUniforms::SetUnits(const GlFunctions& gl, const ShaderProgram& program) {
  gl.Uniform1i(program.Uniform("uBaseColourMap"), kBaseColour);
  gl.Uniform1i(program.Uniform("uMetalRoughMap"), kMetalRough);
  gl.Uniform1i(program.Uniform("uNormalMap"), kNormal);
  gl.Uniform1i(program.Uniform("uOcclusionMap"), kOcclusion);
  gl.Uniform1i(program.Uniform("uEmissiveMap"), kEmissive);
  gl.Uniform1i(program.Uniform("uClearcoatMap"), kClearcoat);
  gl.Uniform1i(program.Uniform("uClearcoatRoughMap"), kClearcoatRough);
  gl.Uniform1i(program.Uniform("uClearcoatNormalMap"), kClearcoatNormal);
  gl.Uniform1i(program.Uniform("uBehind"), kBehind);
  gl.Uniform1i(program.Uniform("uThicknessMap"), kThickness);
}

// Needs the program in use. Renderer skips the call when program, material and texture are
// unchanged.
void MaterialUniforms::Set(const GlFunctions& gl, const ShaderProgram& program,
                           const model::Material& material, const Maps& maps, int baseTexture,
                           const std::vector<unsigned>& textures) {
  gl.Uniform1f(program.Uniform("uOpacity"), material.opacity);
  gl.Uniform1f(program.Uniform("uAlphaCutoff"), material.alphaCutoff);
  gl.Uniform1f(program.Uniform("uMetallic"), material.metallic);
  gl.Uniform1f(program.Uniform("uRoughness"), material.roughness);
  gl.Uniform3fv(program.Uniform("uEmissive"), 1, material.emissive);
  gl.Uniform1f(program.Uniform("uNormalScale"), material.normalScale);
  gl.Uniform1f(program.Uniform("uOcclusionStrength"), material.occlusionStrength);
  float dielectric[4];
  material.DielectricReflectance(dielectric);
  gl.Uniform4fv(program.Uniform("uDielectric"), 1, dielectric);
  if (material.transmission > 0.0f) {
    gl.Uniform1f(program.Uniform("uTransmission"), material.transmission);
    gl.Uniform1f(program.Uniform("uThickness"), material.thickness);
    gl.Uniform1f(program.Uniform("uIor"), material.ior);
    // Beer's law over the solid's thickness: attenuationColour is what is left after
    // attenuationDistance.
    float absorbed[3] = {1.0f, 1.0f, 1.0f};
    // A thickness of 2 with a distance of 4 gives the exponent 0.5, so a colour of 0.25 leaves
    // 0.5. A distance of zero skips the division and absorbs nothing. The floor of 1e-6 keeps the
    // base of the power positive.
    if (material.attenuationDistance > 0.0f) {
      const float lengths = material.thickness / material.attenuationDistance;
      for (int i = 0; i < 3; ++i)
        absorbed[i] = std::pow(std::max(material.attenuationColour[i], 1e-6f), lengths);
    }
    gl.Uniform3fv(program.Uniform("uAbsorbed"), 1, absorbed);
  }
  if (material.clearcoat > 0.0f) {
    gl.Uniform1f(program.Uniform("uClearcoat"), material.clearcoat);
    gl.Uniform1f(program.Uniform("uClearcoatRoughness"), material.clearcoatRoughness);
    gl.Uniform1f(program.Uniform("uClearcoatNormalScale"), material.clearcoatNormalScale);
  }
  // This index comes from the range being drawn, not from the material, so it stays out of the
  // table below.
  if (maps.base) Bind(gl, kBaseColour, baseTexture, textures);
  // Every map but the base colour's: its own transform, and its texture on its unit.
  struct MapUse {
    bool Maps::*used;
    model::TextureSlot model::Material::*slot;
    const char* transform;
    Unit unit;
  };
  // A new map needs a row here, a flag and its define, a unit in SetUnits, and its unit in the
  // list Renderer::EndRuns clears.
  static constexpr MapUse kMaps[] = {
      {&Maps::metalRough, &model::Material::metallicRoughness, "uMetalRoughTransform", kMetalRough},
      {&Maps::normal, &model::Material::normal, "uNormalTransform", kNormal},
      {&Maps::occlusion, &model::Material::occlusion, "uOcclusionTransform", kOcclusion},
      {&Maps::emissive, &model::Material::emission, "uEmissiveTransform", kEmissive},
      {&Maps::coat, &model::Material::clearcoatMap, "uClearcoatTransform", kClearcoat},
      {&Maps::coatRough, &model::Material::clearcoatRoughnessMap, "uClearcoatRoughTransform",
       kClearcoatRough},
      {&Maps::thickness, &model::Material::thicknessMap, "uThicknessTransform", kThickness},
      {&Maps::coatNormal, &model::Material::clearcoatNormal, "uClearcoatNormalTransform",
       kClearcoatNormal},
  };
  for (const MapUse& use : kMaps) {
    // A skipped map's unit may still hold an earlier material's texture; this variant has no
    // define for that map.
    if (!(maps.*use.used)) continue;
    const model::TextureSlot& slot = material.*use.slot;
    SetTransform(gl, program, use.transform, slot);
    Bind(gl, use.unit, slot.texture, textures);
  }
  // Bind may have left another unit active, and a later BindTexture that names no unit would land
  // there.
  gl.ActiveTexture(GL_TEXTURE0);
}

}  // namespace nuvhost::render
