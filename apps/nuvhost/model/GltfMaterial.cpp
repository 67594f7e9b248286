/*
 * Gathers a glTF material into plain values and works out how its textures' coordinates are
 * transformed. GltfMaterial::Of starts from the defaults and overwrites them with what the model
 * holds: core textures go through SlotOf, those inside extensions through SlotIn, and both apply
 * KHR_texture_transform by way of Transformed. Map then moves a single coordinate pair, while
 * Relative expresses one slot's mapping in terms of another's. AffineOf restates Map as a matrix,
 * so the two must change together.
 */
#include "model/GltfMaterial.h"

#include <cmath>
#include <glm/mat2x2.hpp>
#include <glm/mat3x2.hpp>
#include <glm/matrix.hpp>

#include "model/TinyGltf.h"

namespace nuvhost::model {

namespace {

// Replaces NaN and infinities, which would otherwise spread through later arithmetic. Range is not
// checked: a factor of 3 passes unchanged.
double Finite(double value, double otherwise) {
  return std::isfinite(value) ? value : otherwise;
}

// An absent key, a value that is not a number and a number that is not finite all give
// `otherwise`, so a malformed field acts like a missing one.
double NumberIn(const tinygltf::Value& object, const char* key, double otherwise) {
  if (!object.Has(key)) return otherwise;
  const tinygltf::Value& value = object.Get(key);
  return value.IsNumber() ? Finite(value.GetNumberAsDouble(), otherwise) : otherwise;
}

// The shape is judged as a whole: anything but exactly two numbers gives `otherwise`. A component
// that is merely not finite falls back alone, leaving the other in use.
glm::dvec2 PairIn(const tinygltf::Value& object, const char* key, glm::dvec2 otherwise) {
  if (!object.Has(key)) return otherwise;
  const tinygltf::Value& value = object.Get(key);
  if (!value.IsArray() || value.ArrayLen() != 2 || !value.Get(0).IsNumber() ||
      !value.Get(1).IsNumber())
    return otherwise;
  return {Finite(value.Get(0).GetNumberAsDouble(), otherwise.x),
          Finite(value.Get(1).GetNumberAsDouble(), otherwise.y)};
}

// A slot moved by its KHR_texture_transform, which may name a set of coordinates of its own.
GltfTextureSlot Transformed(GltfTextureSlot slot, const tinygltf::Value& transform) {
  slot.offset = PairIn(transform, "offset", slot.offset);
  slot.scale = PairIn(transform, "scale", slot.scale);
  slot.rotation = NumberIn(transform, "rotation", 0.0);
  // Replaces the set named by the texture reference itself; without an integer here, that one
  // stands.
  if (transform.Has("texCoord") && transform.Get("texCoord").IsInt())
    slot.texCoord = transform.Get("texCoord").GetNumberAsInt();
  return slot;
}

// A texture reference with its transform.
template <typename Info>
GltfTextureSlot SlotOf(const Info& info) {
  // A template because tinygltf has separate types for plain, normal and occlusion references,
  // which share these members. A reference without a texture carries the index -1, which is the
  // slot's own mark for none.
  GltfTextureSlot slot;
  slot.texture = info.index;
  slot.texCoord = info.texCoord;
  const auto found = info.extensions.find("KHR_texture_transform");
  if (found == info.extensions.end() || !found->second.IsObject()) return slot;
  return Transformed(slot, found->second);
}

// The texture reference an extension holds under `key` (tinygltf gives an extension's object as
// plain values): its index, set of coordinates, transform and scale; none where it has no index.
GltfTextureSlot SlotIn(const tinygltf::Value& object, const char* key, double* scale = nullptr) {
  GltfTextureSlot slot;
  if (!object.Has(key) || !object.Get(key).IsObject()) return slot;
  const tinygltf::Value& info = object.Get(key);
  // Without an integer index there is no texture, so the slot returns at its defaults and `scale`
  // is left untouched, keeping the caller's value.
  if (!info.Has("index") || !info.Get("index").IsInt()) return slot;
  slot.texture = info.Get("index").GetNumberAsInt();
  if (info.Has("texCoord") && info.Get("texCoord").IsInt())
    slot.texCoord = info.Get("texCoord").GetNumberAsInt();
  if (scale != nullptr) *scale = NumberIn(info, "scale", 1.0);
  if (!info.Has("extensions") || !info.Get("extensions").IsObject()) return slot;
  const tinygltf::Value& extensions = info.Get("extensions");
  if (!extensions.Has("KHR_texture_transform") ||
      !extensions.Get("KHR_texture_transform").IsObject())
    return slot;
  return Transformed(slot, extensions.Get("KHR_texture_transform"));
}

}  // namespace

glm::vec2 GltfTextureSlot::Map(double u, double v) const {
  // Scaling comes before rotation and the offset last; another order would give a different result
  // for uneven scales. With unit scale, no offset and a quarter turn, (0, 1) gives movedU = 1 and
  // movedV = 0, returned as (1, 1).
  const double x = u * scale.x, y = v * scale.y;
  const double c = std::cos(rotation), s = std::sin(rotation);
  const double movedU = offset.x + c * x + s * y;
  const double movedV = offset.y - s * x + c * y;
  // V is flipped after the transform, because the offset and rotation are defined in the file's
  // downward V.
  return {static_cast<float>(movedU), static_cast<float>(1.0 - movedV)};
}

namespace {

// Map as an affine transform: the rows of (U, V) = A (u, v, 1).
glm::dmat3x2 AffineOf(const GltfTextureSlot& slot) {
  // The V row is 1 minus Map's movedV, which is why its signs are reversed: s for u, -c for v, and
  // 1 - offset.y as the constant.
  const double c = std::cos(slot.rotation), s = std::sin(slot.rotation);
  // Columns: what u, v and 1 contribute.
  return {glm::dvec2(c * slot.scale.x, s * slot.scale.x),
          glm::dvec2(s * slot.scale.y, -c * slot.scale.y),
          glm::dvec2(slot.offset.x, 1.0 - slot.offset.y)};
}

}  // namespace

bool GltfTextureSlot::Relative(const GltfTextureSlot& slot, const GltfTextureSlot& primary,
                               float* m) {
  // Goes from primary's scene coordinates back to the file's, then forward through the slot's own
  // mapping. With an untransformed primary and a slot scaled by 2, m becomes 2, 0, 0, 0, 2, -1: v'
  // = 2v - 1, since both V axes are flipped.
  const glm::dmat3x2 a = AffineOf(slot), p = AffineOf(primary);
  const glm::dmat2 turn(p[0], p[1]);
  const double det = glm::determinant(turn);
  // The determinant works out as -(scale.x * scale.y), negative for ordinary scales, hence the
  // absolute value. Writing the test as a negated comparison also catches NaN. `m` is not written
  // on this path.
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return false;
  const glm::dmat2 undo = glm::inverse(turn);
  // The inverse of P = turn * uv + p[2] is uv = undo * P - undo * p[2]; this is its constant part.
  const glm::dvec2 undoShift = -(undo * p[2]);
  const glm::dmat2 t = glm::dmat2(a[0], a[1]) * undo;
  const glm::dvec2 shift = glm::dmat2(a[0], a[1]) * undoShift + a[2];
  // glm indexes by column first, so t[1].x is the factor of v in u'. The list is in row order, as
  // `m` expects.
  const double out[6] = {t[0].x, t[1].x, shift.x, t[0].y, t[1].y, shift.y};
  for (int i = 0; i < 6; ++i) m[i] = static_cast<float>(out[i]);
  return true;
}

// An index of -1, as a primitive without a material has, returns the defaults, as does one past
// the end.
GltfMaterial GltfMaterial::Of(const tinygltf::Model& model, int index) {
  GltfMaterial material;
  if (index < 0 || static_cast<std::size_t>(index) >= model.materials.size()) return material;
  const tinygltf::Material& m = model.materials[static_cast<std::size_t>(index)];
  const tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
  // Bounded by the array's real size, so a short one leaves the remaining components at their
  // default of 1.
  for (std::size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
    material.baseColourFactor[static_cast<int>(i)] = Finite(pbr.baseColorFactor[i], 1.0);
  material.baseColour = SlotOf(pbr.baseColorTexture);
  material.metallicFactor = Finite(pbr.metallicFactor, 1.0);
  material.roughnessFactor = Finite(pbr.roughnessFactor, 1.0);
  material.metallicRoughness = SlotOf(pbr.metallicRoughnessTexture);
  material.normal = SlotOf(m.normalTexture);
  material.normalScale = Finite(m.normalTexture.scale, 1.0);
  material.occlusion = SlotOf(m.occlusionTexture);
  material.occlusionStrength = Finite(m.occlusionTexture.strength, 1.0);
  for (std::size_t i = 0; i < 3 && i < m.emissiveFactor.size(); ++i)
    material.emissiveFactor[static_cast<int>(i)] = Finite(m.emissiveFactor[i], 0.0);
  material.emissive = SlotOf(m.emissiveTexture);
  // A mode the format does not define is passed on as it stands; just an empty one keeps "OPAQUE".
  if (!m.alphaMode.empty()) material.alphaMode = m.alphaMode;
  material.alphaCutoff = Finite(m.alphaCutoff, 0.5);
  material.doubleSided = m.doubleSided;
  // Here and in the extension blocks below, an absent extension or one that is not an object
  // leaves the member defaults in place.
  if (const auto strength = m.extensions.find("KHR_materials_emissive_strength");
      strength != m.extensions.end() && strength->second.IsObject())
    material.emissiveStrength = NumberIn(strength->second, "emissiveStrength", 1.0);
  // Presence alone decides, since this extension carries no values of its own.
  material.unlit = m.extensions.contains("KHR_materials_unlit");
  if (const auto coat = m.extensions.find("KHR_materials_clearcoat");
      coat != m.extensions.end() && coat->second.IsObject()) {
    material.clearcoat = NumberIn(coat->second, "clearcoatFactor", 0.0);
    material.clearcoatRoughness = NumberIn(coat->second, "clearcoatRoughnessFactor", 0.0);
    material.clearcoatMap = SlotIn(coat->second, "clearcoatTexture");
    material.clearcoatRoughnessMap = SlotIn(coat->second, "clearcoatRoughnessTexture");
    material.clearcoatNormal =
        SlotIn(coat->second, "clearcoatNormalTexture", &material.clearcoatNormalScale);
  }
  if (const auto through = m.extensions.find("KHR_materials_transmission");
      through != m.extensions.end() && through->second.IsObject())
    material.transmission = NumberIn(through->second, "transmissionFactor", 0.0);
  if (const auto volume = m.extensions.find("KHR_materials_volume");
      volume != m.extensions.end() && volume->second.IsObject()) {
    material.thickness = NumberIn(volume->second, "thicknessFactor", 0.0);
    material.thicknessMap = SlotIn(volume->second, "thicknessTexture");
    // Absent, the distance is infinite: nothing is absorbed (0 says so in the scene).
    material.attenuationDistance = NumberIn(volume->second, "attenuationDistance", 0.0);
    // tinygltf gives a null value for a missing key, so IsArray is false and the loop does not
    // run.
    const tinygltf::Value& colour = volume->second.Get("attenuationColor");
    // An array of another length is ignored whole. Within one of three, an entry that is not a
    // number keeps its default of 1.
    for (int i = 0; i < 3 && colour.IsArray() && colour.ArrayLen() == 3; ++i) {
      if (colour.Get(i).IsNumber())
        material.attenuationColour[i] = Finite(colour.Get(i).GetNumberAsDouble(), 1.0);
    }
  }
  if (const auto ior = m.extensions.find("KHR_materials_ior");
      ior != m.extensions.end() && ior->second.IsObject())
    material.ior = NumberIn(ior->second, "ior", 1.5);
  if (const auto specular = m.extensions.find("KHR_materials_specular");
      specular != m.extensions.end() && specular->second.IsObject()) {
    // The factor and the colour are read independently, so either may be given alone and the other
    // stays at 1.
    material.specular = NumberIn(specular->second, "specularFactor", 1.0);
    const tinygltf::Value& colour = specular->second.Get("specularColorFactor");
    for (int i = 0; i < 3 && colour.IsArray() && colour.ArrayLen() == 3; ++i) {
      if (colour.Get(i).IsNumber())
        material.specularColour[i] = Finite(colour.Get(i).GetNumberAsDouble(), 1.0);
    }
  }
  return material;
}

}  // namespace nuvhost::model
