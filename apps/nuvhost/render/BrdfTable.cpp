/*
 * Fills the table in its constructor by Monte Carlo integration. Each texel fixes a roughness and
 * an n.v, draws 128 half vectors from the GGX distribution, reflects the view about each and
 * splits the sample's weight between the two stored factors. Afterwards the table is only read.
 */
#include "render/BrdfTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nuvhost::render {

namespace {

constexpr int kSamples = 128;

// Reverses the 32 bits and scales by 2^-32: 1 gives 0.5, 2 gives 0.25, 3 gives 0.75.
float RadicalInverse(std::uint32_t bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return static_cast<float>(bits) * 2.3283064365386963e-10f;
}

// Smith's visibility term, height-correlated, with the BRDF's 1 / (4 n.l n.v) in it.
float Visibility(float nv, float nl, float alpha) {
  const float a2 = alpha * alpha;
  const float lightward = nv * std::sqrt(nl * nl * (1.0f - a2) + a2);
  const float viewward = nl * std::sqrt(nv * nv * (1.0f - a2) + a2);
  return 0.5f / (lightward + viewward);
}

}  // namespace

BrdfTable::BrdfTable() : table_(std::size_t{kSide} * kSide * 2, 0.0f) {
  constexpr float kPi = 3.14159265358979f;
  for (int r = 0; r < kSide; ++r) {
    const float roughness = (static_cast<float>(r) + 0.5f) / kSide;
    const float alpha = roughness * roughness, alpha2 = alpha * alpha;
    for (int i = 0; i < kSide; ++i) {
      // Texel centres keep n.v between 1/64 and 63/64, so the visibility's denominator stays above
      // zero.
      const float nv = (static_cast<float>(i) + 0.5f) / kSide;
      // The view in the plane of x and z, the normal along z.
      const float vx = std::sqrt(1.0f - nv * nv), vz = nv;
      float scale = 0.0f, bias = 0.0f;
      for (int s = 0; s < kSamples; ++s) {
        const float u = static_cast<float>(s) / kSamples;
        const float w = RadicalInverse(static_cast<std::uint32_t>(s));
        const float phi = 2.0f * kPi * u;
        // w is at most 127/128 here, so cosTheta, a divisor below, stays above zero.
        const float cosTheta = std::sqrt((1.0f - w) / (1.0f + (alpha2 - 1.0f) * w));
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float hx = sinTheta * std::cos(phi), hy = sinTheta * std::sin(phi), hz = cosTheta;
        const float vh = vx * hx + vz * hz;
        const float lz = 2.0f * vh * hz - vz;
        (void)hy;
        if (lz <= 0.0f || vh <= 0.0f) continue;
        // Sampled by the distribution times n.h: the estimate is V * 4 n.l v.h / n.h.
        const float weight = Visibility(nv, lz, alpha) * 4.0f * lz * vh / hz;
        // Schlick's F0 + (1 - F0) * fresnel regroups as F0 * (1 - fresnel) + fresnel, hence two
        // sums.
        const float fresnel = std::pow(1.0f - vh, 5.0f);
        scale += (1.0f - fresnel) * weight;
        bias += fresnel * weight;
      }
      const std::size_t at = Index(i, r);
      // Skipped samples still count in the divisor, as directions that add no light.
      table_[at] = scale / kSamples;
      table_[at + 1] = bias / kSamples;
    }
  }
}

}  // namespace nuvhost::render
