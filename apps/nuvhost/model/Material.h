#pragma once

#include <cstddef>
#include <cstdint>

namespace nuvhost::model {

// How a material reads one of the scene's textures: which, how the corner's texture coordinates
// (those of the base colour) move for it, and how the image is sampled.
struct TextureSlot {
  enum Wrap : std::uint8_t { kRepeat = 0, kClamp = 1, kMirror = 2 };
  std::int32_t texture = -1;  // none
  // The corner's (u, v) to this texture's: u' = m[0] u + m[1] v + m[2], v' = m[3] u + m[4] v +
  // m[5] (a texture transform of its own against the base colour's).
  float transform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  std::uint8_t wrapS = kRepeat;
  std::uint8_t wrapT = kRepeat;
  std::uint8_t nearestMagnify = 0;  // 1: the nearest texel when magnified, else linear
  std::uint8_t nearestMinify = 0;   // 1: the nearest texel of the nearest level, else trilinear
};

// A surface's material in the metallic-roughness model (glTF 2.0's), which other formats' Phong
// materials are mapped to by their readers. The base colour's RGB is in the corners' colours
// (times the base colour texture, the corner's own); the rest is here. Plain data of a fixed
// size: the import child sends it as it is, and the scene mends what it takes (Mend).
struct Material {
  enum Alpha : std::uint8_t { kOpaque = 0, kMask = 1, kBlend = 2 };
  float opacity = 1.0f;  // the base colour's alpha, times the texture's
  float metallic = 0.0f;
  float roughness = 0.5f;
  float emissive[3] = {0.0f, 0.0f, 0.0f};  // linear, its strength multiplied in
  float alphaCutoff = 0.5f;                // kMask: what is less opaque is cut
  float normalScale = 1.0f;
  float occlusionStrength = 1.0f;
  // A clear lacquer over the base: its strength (0 none) and its own roughness, each times its
  // map's (clearcoatMap's R, clearcoatRoughnessMap's G), and its own normal map's scale.
  float clearcoat = 0.0f;
  float clearcoatRoughness = 0.0f;
  float clearcoatNormalScale = 1.0f;
  // The share of the light behind that passes through the dielectric part (0 none): the picture
  // of the opaque surfaces behind, refracted through a solid of this thickness (in the scene's
  // units; 0: a thin wall, which does not bend the light) and tinted by the base colour and by
  // what the solid absorbs: attenuationColour is what is left of white light after
  // attenuationDistance (0: none is). The thickness is times its map's where it has one.
  float transmission = 0.0f;
  float thickness = 0.0f;
  float attenuationDistance = 0.0f;
  float attenuationColour[3] = {1.0f, 1.0f, 1.0f};  // linear
  float ior = 1.5f;  // the dielectric's index of refraction: 4% reflected at normal incidence
  // Scale the dielectric's reflectance: at normal incidence by colour and factor, at grazing
  // angles by the factor.
  float specular = 1.0f;
  float specularColour[3] = {1.0f, 1.0f, 1.0f};  // linear
  TextureSlot baseColour;             // its sampler; the texture is the corner's (Vertex::texture)
  TextureSlot metallicRoughness;      // roughness in G, metalness in B (linear)
  TextureSlot normal;                 // tangent space, linear
  TextureSlot occlusion;              // in R, linear
  TextureSlot emission;               // sRGB
  TextureSlot clearcoatMap;           // the lacquer's strength in R, linear
  TextureSlot clearcoatRoughnessMap;  // its roughness in G, linear
  TextureSlot clearcoatNormal;        // its own normal map, tangent space
  TextureSlot thicknessMap;           // the thickness's share in G, linear
  std::uint8_t alpha = kOpaque;
  std::uint8_t doubleSided = 1;
  std::uint8_t unlit = 0;  // drawn in its base colour as it is, without light
  std::uint8_t reserved = 0;

  // Numbers into their ranges (what is not finite to its default), unknown modes to their
  // defaults, and textures the scene does not have to none.
  void Mend(std::size_t textures);
  // The dielectric's reflectance at normal incidence (rgb) and at grazing angles.
  void DielectricReflectance(float* rgba) const;
  bool Blended() const { return alpha == kBlend || transmission > 0.0f; }
};

}  // namespace nuvhost::model
