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
  // The environment's light takes units 5 and 6 (EnvironmentLight); kBehind is the picture a
  // transmissive surface shows through it.
  enum Unit {
    kBaseColour = 0,
    kMetalRough = 1,
    kNormal = 2,
    kOcclusion = 3,
    kEmissive = 4,
    kClearcoat = 7,
    kClearcoatRough = 8,
    kClearcoatNormal = 9,
    kBehind = 10,
    kThickness = 11
  };

  // What of the material a program samples: the base colour texture where the range has one,
  // the emission's map where the corners have coordinates, and (with `fullMaterial`, as the
  // environment's light uses them) the metal-roughness, normal and occlusion maps, the
  // lacquer's and the volume's thickness map; `tangents`: the corners' tangents for the normal
  // maps, where the model has them.
  struct Maps {
    bool base = false, metalRough = false, normal = false, occlusion = false, emissive = false;
    bool coat = false, coatRough = false, coatNormal = false, thickness = false;
    bool tangents = false;
    bool Any() const {
      return base || metalRough || normal || occlusion || emissive || coat || coatRough ||
             coatNormal || thickness;
    }
  };
  static Maps MapsOf(const model::Material& material, bool baseTexture, bool coordinates,
                     bool fullMaterial, bool tangents = false);
  // Whether a surface in this material shows the picture behind it (a transmissive one lit per
  // pixel: Renderer copies the opaque surfaces' picture for it).
  static bool ShowsBehind(const model::Material& material) {
    return material.transmission > 0.0f && material.unlit == 0;
  }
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
