#pragma once

#include <string>
#include <vector>

#include "model/Material.h"

namespace nuvhost::render {

struct GlFunctions;
class ShaderProgram;

// A model's material as the surface programs take it (material.glsl): the variant's defines
// for the maps it samples and its alpha mode, its uniforms, and its maps bound to their units.
class MaterialUniforms {
 public:
  enum Unit { kBaseColour = 0, kMetalRough = 1, kNormal = 2, kOcclusion = 3, kEmissive = 4 };

  // What of the material a program samples: the base colour texture where the range has one,
  // the emission's map where the corners have coordinates, and (with `fullMaterial`, as the
  // environment's light uses them) the metal-roughness, normal and occlusion maps.
  struct Maps {
    bool base = false, metalRough = false, normal = false, occlusion = false, emissive = false;
    bool Any() const { return base || metalRough || normal || occlusion || emissive; }
  };
  static Maps MapsOf(const model::Material& material, bool baseTexture, bool coordinates,
                     bool fullMaterial);
  static std::string Defines(const model::Material& material, const Maps& maps);
  // The samplers' units, once after the program is built.
  static void SetUnits(const GlFunctions& gl, const ShaderProgram& program);
  // The material's uniforms on the program in use, and its maps bound: `textures` are the GL's
  // names of the scene's textures, `baseTexture` the range's base colour texture.
  static void Set(const GlFunctions& gl, const ShaderProgram& program,
                  const model::Material& material, const Maps& maps, int baseTexture,
                  const std::vector<unsigned>& textures);
};

}  // namespace nuvhost::render
