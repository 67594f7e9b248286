#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/TinyGltf.h"

namespace nuvhost::model {

// One glTF accessor's elements as numbers, with every reference it makes checked first: its
// buffer view and buffer, its offsets and stride, its sparse indices and values. Integers the
// file marks normalized are taken to [0, 1] or [-1, 1]; others keep their values (quantized
// positions are scaled by their nodes). A damaged accessor throws std::runtime_error with a
// phrase naming it ("accessor 3 runs past the end of buffer view 1").
class GltfAccessor {
 public:
  // `longest`: the most elements an accessor without data of its own (all zeros, or sparse)
  // may have, so that a few bytes of JSON cannot ask for gigabytes.
  GltfAccessor(const tinygltf::Model& model, int index, std::size_t longest);

  // The most elements an accessor with no buffer view may have in this model: as many as the
  // longest accessor that has one, and at least a few thousand.
  static std::size_t LongestOf(const tinygltf::Model& model);

  std::size_t Count() const { return count_; }
  // Components of an element: 1 for SCALAR to 16 for MAT4.
  int Components() const { return components_; }
  int ComponentType() const { return componentType_; }
  bool Normalized() const { return normalized_; }

  // Element i's first `n` components (fewer if it has fewer; the others left alone).
  void Get(std::size_t i, double* out, int n) const;
  // Element i's first component as an integer: the accessor must be of unsigned integers.
  std::uint32_t Index(std::size_t i) const;

  // What the accessor is called in messages: "accessor 3".
  const std::string& Name() const { return name_; }

 private:
  // The bytes of `count` elements of `size` bytes, `stride` apart, at `offset` in a buffer
  // view; throws naming what they run past.
  const std::uint8_t* ViewBytes(const tinygltf::Model& model, int view, std::size_t offset,
                                std::size_t count, std::size_t size, std::size_t* stride) const;
  double Component(const std::uint8_t* at) const;
  void Densify(const tinygltf::Model& model, const tinygltf::Accessor& accessor);

  std::string name_;
  std::size_t count_ = 0;
  int components_ = 1;
  int componentType_ = 0;
  int componentSize_ = 0;
  bool normalized_ = false;
  const std::uint8_t* data_ = nullptr;  // null: zeros
  std::size_t stride_ = 0;
  // A sparse accessor's elements, all of them, the substitutions made.
  std::vector<double> dense_;
};

}  // namespace nuvhost::model
