#pragma once

#include <vector>

namespace nuvhost::render {

// The split-sum approximation's table of the glossy BRDF (GGX, height-correlated Smith
// visibility, Schlick Fresnel) integrated over the hemisphere: by n.v across and roughness up,
// the scale and the bias of F0 (reflectance = F0 * scale + bias). Computed on the CPU at start.
class BrdfTable {
 public:
  static constexpr int kSide = 32;
  BrdfTable();
  // kSide x kSide pairs (scale, bias), rows of growing roughness, texel centres at
  // (i + 0.5) / kSide.
  const std::vector<float>& ScaleBias() const { return table_; }
  // The pair at a texel.
  float Scale(int nv, int roughness) const { return table_[Index(nv, roughness)]; }
  float Bias(int nv, int roughness) const { return table_[Index(nv, roughness) + 1]; }

 private:
  static std::size_t Index(int nv, int roughness) {
    return (static_cast<std::size_t>(roughness) * kSide + static_cast<std::size_t>(nv)) * 2;
  }
  std::vector<float> table_;
};

}  // namespace nuvhost::render
