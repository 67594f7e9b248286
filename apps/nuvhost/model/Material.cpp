/*
 * Brings a material whose fields may hold anything into known ranges, and works out how much its
 * dielectric part reflects. Mend clamps each number or swaps it for a default, then checks the
 * texture slots against the number of textures there are. DielectricReflectance checks nothing
 * itself, so it relies on Mend having run first.
 */
#include "model/Material.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace nuvhost::model {

namespace {

float Within(float value, float low, float high, float otherwise) {
  // The finite test comes first because clamping would let a NaN through; an infinity also takes
  // the default, not the nearer bound.
  return std::isfinite(value) ? std::clamp(value, low, high) : otherwise;
}

void MendSlot(TextureSlot& slot, std::size_t textures) {
  // Compared in 64 bits so that -1 stays negative; with no textures, every index becomes -1.
  if (slot.texture < -1 || slot.texture >= static_cast<std::int64_t>(textures)) slot.texture = -1;
  const TextureSlot plain;
  bool finite = true;
  for (const float m : slot.transform) finite = finite && std::isfinite(m) && std::fabs(m) < 1e6f;
  // One bad number resets all six, since the rest of a broken transform means nothing alone.
  if (!finite) std::copy(std::begin(plain.transform), std::end(plain.transform), slot.transform);
  for (std::uint8_t* wrap : {&slot.wrapS, &slot.wrapT}) {
    if (*wrap > TextureSlot::kMirror) *wrap = TextureSlot::kRepeat;
  }
  slot.nearestMagnify = slot.nearestMagnify != 0 ? 1 : 0;
  slot.nearestMinify = slot.nearestMinify != 0 ? 1 : 0;
}

}  // namespace

void Material::Mend(std::size_t textures) {
  const Material plain;
  opacity = Within(opacity, 0.0f, 1.0f, plain.opacity);
  metallic = Within(metallic, 0.0f, 1.0f, plain.metallic);
  roughness = Within(roughness, 0.0f, 1.0f, plain.roughness);
  // Emission brighter than any real light source's strength of a few thousand is a mistake.
  for (float& e : emissive) e = Within(e, 0.0f, 1e4f, 0.0f);
  alphaCutoff = Within(alphaCutoff, 0.0f, 1.0f, plain.alphaCutoff);
  normalScale = Within(normalScale, -100.0f, 100.0f, plain.normalScale);
  occlusionStrength = Within(occlusionStrength, 0.0f, 1.0f, plain.occlusionStrength);
  clearcoat = Within(clearcoat, 0.0f, 1.0f, plain.clearcoat);
  transmission = Within(transmission, 0.0f, 1.0f, plain.transmission);
  // Past 5 (beyond any clear solid's) the reflectance hardly changes.
  ior = Within(ior, 1.0f, 5.0f, plain.ior);
  specular = Within(specular, 0.0f, 1.0f, plain.specular);
  // May exceed 1, unlike the factor above: DielectricReflectance caps the product.
  for (float& c : specularColour) c = Within(c, 0.0f, 100.0f, 1.0f);
  clearcoatRoughness = Within(clearcoatRoughness, 0.0f, 1.0f, plain.clearcoatRoughness);
  clearcoatNormalScale = Within(clearcoatNormalScale, -100.0f, 100.0f, plain.clearcoatNormalScale);
  // Within the scene's own range of sizes (Scene::kFarthest); a distance of 0 absorbs nothing.
  thickness = Within(thickness, 0.0f, 1e30f, plain.thickness);
  attenuationDistance = Within(attenuationDistance, 0.0f, 1e30f, plain.attenuationDistance);
  for (float& c : attenuationColour) c = Within(c, 0.0f, 1.0f, 1.0f);
  for (TextureSlot* slot : {&baseColour, &metallicRoughness, &normal, &occlusion, &emission,
                            &clearcoatMap, &clearcoatRoughnessMap, &clearcoatNormal, &thicknessMap})
    MendSlot(*slot, textures);
  if (alpha > kBlend) alpha = kOpaque;
  doubleSided = doubleSided != 0 ? 1 : 0;
  unlit = unlit != 0 ? 1 : 0;
  reserved = 0;
}

void Material::DielectricReflectance(float* rgba) const {
  const float r = (ior - 1.0f) / (ior + 1.0f);
  // The cap comes before the factor, so no channel exceeds specular. With ior 1.5, r is 0.5 / 2.5
  // = 0.2, and a white colour at full factor gives 0.04.
  for (int i = 0; i < 3; ++i) rgba[i] = std::min(r * r * specularColour[i], 1.0f) * specular;
  rgba[3] = specular;
}

}  // namespace nuvhost::model
