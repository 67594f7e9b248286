#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "model/TinyGltfName.h"

namespace tinygltf {
class Model;
}

namespace nuvhost::model {

// One texture a glTF material draws with: which of the file's textures, which set of texture
// coordinates, and how KHR_texture_transform moves them.
struct GltfTextureSlot {
  int texture = -1;  // none
  int texCoord = 0;
  glm::dvec2 offset{0.0};
  double rotation = 0.0;
  glm::dvec2 scale{1.0};

  // Coordinates as the file gives them (V running down the image) moved by the transform, as the
  // scene takes them (V running up): offset + rotation * (scale * uv), where a rotation r turns
  // (1, 0) towards (cos r, -sin r).
  glm::vec2 Map(double u, double v) const;
  // The transform from the scene's coordinates of `primary` to those of `slot` (both Map of the
  // same file coordinates), as Material's TextureSlot keeps it: u' = m[0] u + m[1] v + m[2],
  // v' = m[3] u + m[4] v + m[5]. False where primary's transform cannot be undone (a zero scale).
  static bool Relative(const GltfTextureSlot& slot, const GltfTextureSlot& primary, float* m);
};

// What a glTF material says of a surface (the metal-roughness model, as the file gives it, with
// KHR_materials_emissive_strength, KHR_materials_unlit, KHR_materials_ior and the factors of
// KHR_materials_clearcoat with its maps, KHR_materials_transmission, KHR_materials_volume and
// KHR_materials_specular), its references
// checked when they are used.
struct GltfMaterial {
  glm::dvec4 baseColourFactor{1.0};
  GltfTextureSlot baseColour;
  double metallicFactor = 1.0;
  double roughnessFactor = 1.0;
  GltfTextureSlot metallicRoughness;
  GltfTextureSlot normal;
  double normalScale = 1.0;
  GltfTextureSlot occlusion;
  double occlusionStrength = 1.0;
  glm::dvec3 emissiveFactor{0.0};
  double emissiveStrength = 1.0;
  bool unlit = false;
  GltfTextureSlot emissive;
  std::string alphaMode = "OPAQUE";
  double alphaCutoff = 0.5;
  bool doubleSided = false;
  double clearcoat = 0.0;  // KHR_materials_clearcoat
  double clearcoatRoughness = 0.0;
  GltfTextureSlot clearcoatMap;
  GltfTextureSlot clearcoatRoughnessMap;
  GltfTextureSlot clearcoatNormal;
  double clearcoatNormalScale = 1.0;
  double transmission = 0.0;  // KHR_materials_transmission
  double thickness = 0.0;     // KHR_materials_volume
  GltfTextureSlot thicknessMap;
  double attenuationDistance = 0.0;  // 0: infinite
  glm::dvec3 attenuationColour{1.0};
  double ior = 1.5;       // KHR_materials_ior
  double specular = 1.0;  // KHR_materials_specular
  glm::dvec3 specularColour{1.0};

  // Material `index` of the model, or the format's default material for one it does not have.
  static GltfMaterial Of(const tinygltf::Model& model, int index);
};

}  // namespace nuvhost::model
