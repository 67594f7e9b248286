/*
 * Turns a glTF accessor into numbers that can be read by element. The constructor resolves the
 * type and sizes, has ViewBytes check the byte range, and for a sparse accessor has Densify expand
 * the elements into doubles. Get and Index then read from one of three sources, tried in this
 * order: the dense copy, the buffer's bytes, or zeros when there is neither. They do not check the
 * element number, so callers must keep it below Count(). Without a dense copy the bytes still
 * belong to the model, which must outlive the accessor and keep its buffers unchanged.
 */
#include "model/GltfAccessor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace nuvhost::model {

namespace {

// Matrices count as columns times rows, so MAT2 shares 4 with VEC4. 0 stands for an unknown type,
// which the constructor turns into an error.
int ComponentsOf(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
    case TINYGLTF_TYPE_MAT2:
      return 4;
    case TINYGLTF_TYPE_MAT3:
      return 9;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// Bytes of one component, or 0 for a type not handled here. Component relies on that refusal: its
// default case reads a float.
int SizeOf(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

bool Unsigned(int componentType) {
  return componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
         componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
         componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// Copies the bytes out because the offset and stride come from the file and may leave the value
// unaligned for T.
template <typename T>
T Load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The default case reads four bytes, so the caller must have settled that the type is an unsigned
// integer.
std::uint32_t UnsignedAt(const std::uint8_t* at, int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return *at;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return Load<std::uint16_t>(at);
    default:
      return Load<std::uint32_t>(at);
  }
}

}  // namespace

std::size_t GltfAccessor::LongestOf(const tinygltf::Model& model) {
  // The floor lets a small model still have zero-filled or sparse accessors of up to 4096
  // elements.
  std::size_t longest = 4096;
  for (const tinygltf::Accessor& accessor : model.accessors) {
    if (accessor.bufferView >= 0) longest = std::max(longest, accessor.count);
  }
  return longest;
}

GltfAccessor::GltfAccessor(const tinygltf::Model& model, int index, std::size_t longest)
    : name_("accessor " + std::to_string(index)) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
    throw std::runtime_error(name_ + " does not exist");
  const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
  count_ = accessor.count;
  components_ = ComponentsOf(accessor.type);
  componentType_ = accessor.componentType;
  componentSize_ = SizeOf(componentType_);
  normalized_ = accessor.normalized;
  if (components_ == 0) throw std::runtime_error(name_ + " has an unknown type");
  if (componentSize_ == 0) throw std::runtime_error(name_ + " has an unknown component type");
  const std::size_t elementSize =
      static_cast<std::size_t>(components_) * static_cast<std::size_t>(componentSize_);
  // With a buffer view, the count is bounded by the bytes the view holds. Without one nothing
  // bounds it, so `longest` does, and this must come before Densify allocates by count_.
  if (accessor.bufferView >= 0) {
    data_ =
        ViewBytes(model, accessor.bufferView, accessor.byteOffset, count_, elementSize, &stride_);
  } else if (count_ > longest) {
    throw std::runtime_error(name_ + " has no data for its " + std::to_string(count_) +
                             " elements");
  }
  // Last, since Densify uses the type, sizes, data_ and stride_ set above.
  if (accessor.sparse.isSparse) Densify(model, accessor);
}

// Checks from the outside in: the view exists, its buffer exists, the view lies inside the buffer,
// and the elements lie inside the view. The sparse indices and values go through it as well as the
// accessor's own data.
const std::uint8_t* GltfAccessor::ViewBytes(const tinygltf::Model& model, int view,
                                            std::size_t offset, std::size_t count, std::size_t size,
                                            std::size_t* stride) const {
  if (view < 0 || static_cast<std::size_t>(view) >= model.bufferViews.size())
    throw std::runtime_error(name_ + " names buffer view " + std::to_string(view) +
                             ", which does not exist");
  const tinygltf::BufferView& bufferView = model.bufferViews[static_cast<std::size_t>(view)];
  const std::string viewName = "buffer view " + std::to_string(view);
  if (bufferView.buffer < 0 || static_cast<std::size_t>(bufferView.buffer) >= model.buffers.size())
    throw std::runtime_error(viewName + " names buffer " + std::to_string(bufferView.buffer) +
                             ", which does not exist");
  const std::vector<unsigned char>& buffer =
      model.buffers[static_cast<std::size_t>(bufferView.buffer)].data;
  // Subtracting after the first comparison avoids the sum of offset and length, which could wrap
  // round and pass.
  if (bufferView.byteOffset > buffer.size() ||
      bufferView.byteLength > buffer.size() - bufferView.byteOffset)
    throw std::runtime_error(viewName + " runs past the end of buffer " +
                             std::to_string(bufferView.buffer));
  *stride = bufferView.byteStride == 0 ? size : bufferView.byteStride;
  // Elements may be interleaved with other data but not overlap. A stride of 0 has already been
  // replaced by the element size, so the division below never divides by zero.
  if (*stride < size)
    throw std::runtime_error(viewName + "'s byte stride " + std::to_string(*stride) +
                             " is less than the " + std::to_string(size) +
                             " bytes of an element of " + name_);
  if (count > 0) {
    // The last element's end, without overflow: (count - 1) * stride + size <= length - offset.
    const std::size_t length = bufferView.byteLength;
    // With length 100, offset 4, size 12 and stride 16, (100 - 4 - 12) / 16 = 5, so up to 6
    // elements fit: the sixth starts at 4 + 80 and ends at 96.
    if (offset > length || size > length - offset ||
        (count - 1) > (length - offset - size) / *stride)
      throw std::runtime_error(name_ + " runs past the end of " + viewName);
  }
  return buffer.data() + bufferView.byteOffset + offset;
}

// Signed normalized values are divided by the largest positive one, so a byte of -128 gives about
// -1.008 and is raised to -1. Floats ignore the normalized flag.
double GltfAccessor::Component(const std::uint8_t* at) const {
  switch (componentType_) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const double v = static_cast<std::int8_t>(*at);
      return normalized_ ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
      const double v = *at;
      return normalized_ ? v / 255.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      const double v = Load<std::int16_t>(at);
      return normalized_ ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      const double v = Load<std::uint16_t>(at);
      return normalized_ ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      const double v = Load<std::uint32_t>(at);
      return normalized_ ? v / 4294967295.0 : v;
    }
    default:
      return Load<float>(at);
  }
}

void GltfAccessor::Get(std::size_t i, double* out, int n) const {
  // Limits the write to the components that exist, so a caller wanting defaults for the others
  // sets them in `out` beforehand.
  const int take = std::min(n, components_);
  if (!dense_.empty()) {
    std::copy_n(dense_.begin() + static_cast<std::ptrdiff_t>(i * components_), take, out);
    return;
  }
  if (data_ == nullptr) {
    std::fill_n(out, take, 0.0);
    return;
  }
  const std::uint8_t* at = data_ + i * stride_;
  for (int c = 0; c < take; ++c)
    out[c] = Component(at + static_cast<std::size_t>(c * componentSize_));
}

std::uint32_t GltfAccessor::Index(std::size_t i) const {
  // A double holds any 32-bit unsigned integer exactly, so the index survives the dense copy,
  // provided the accessor is not normalized.
  if (!dense_.empty()) return static_cast<std::uint32_t>(dense_[i * components_]);
  if (data_ == nullptr) return 0;
  return UnsignedAt(data_ + i * stride_, componentType_);
}

// Fills dense_ with the base elements, or zeros, and then writes the sparse values over them. From
// then on Get and Index no longer look at data_.
void GltfAccessor::Densify(const tinygltf::Model& model, const tinygltf::Accessor& accessor) {
  const auto& sparse = accessor.sparse;
  // A count below 1 is refused, so count_ is at least 1 past this point and dense_ cannot end up
  // empty, which Get and Index would take to mean not sparse.
  if (sparse.count < 1 || static_cast<std::size_t>(sparse.count) > count_)
    throw std::runtime_error(name_ + " has " + std::to_string(sparse.count) +
                             " sparse values for its " + std::to_string(count_) + " elements");
  // SizeOf cannot give 0 for the indices after this test, as the three unsigned types all have a
  // size.
  if (!Unsigned(sparse.indices.componentType))
    throw std::runtime_error(name_ + "'s sparse indices are not unsigned integers");
  if (sparse.indices.byteOffset < 0 || sparse.values.byteOffset < 0)
    throw std::runtime_error(name_ + "'s sparse data has a negative offset");
  const std::size_t changed = static_cast<std::size_t>(sparse.count);
  const std::size_t indexSize = static_cast<std::size_t>(SizeOf(sparse.indices.componentType));
  const std::size_t elementSize =
      static_cast<std::size_t>(components_) * static_cast<std::size_t>(componentSize_);
  std::size_t indexStride = 0, valueStride = 0;
  const std::uint8_t* indices = ViewBytes(model, sparse.indices.bufferView,
                                          static_cast<std::size_t>(sparse.indices.byteOffset),
                                          changed, indexSize, &indexStride);
  const std::uint8_t* values =
      ViewBytes(model, sparse.values.bufferView, static_cast<std::size_t>(sparse.values.byteOffset),
                changed, elementSize, &valueStride);
  // Sparse data is packed, whatever stride its views declare.
  indexStride = indexSize;
  // The ranges were checked with the views' strides, which are no smaller than these, so the
  // packed reads stay within them.
  valueStride = elementSize;

  const std::size_t components = static_cast<std::size_t>(components_);
  // Dividing instead of multiplying keeps the test itself from overflowing.
  if (count_ > std::numeric_limits<std::size_t>::max() / components / sizeof(double))
    throw std::runtime_error(name_ + " is too large");
  dense_.assign(count_ * components, 0.0);
  // Without base data the loop does not run and the zeros stay.
  for (std::size_t i = 0; i < count_ && data_ != nullptr; ++i) {
    const std::uint8_t* at = data_ + i * stride_;
    for (std::size_t c = 0; c < components; ++c)
      dense_[i * components + c] = Component(at + c * static_cast<std::size_t>(componentSize_));
  }
  for (std::size_t k = 0; k < changed; ++k) {
    const std::uint32_t target =
        UnsignedAt(indices + k * indexStride, sparse.indices.componentType);
    // Targets are checked one by one before the write, since they come from the file. Order is not
    // required; if a target repeats, the later value wins.
    if (target >= count_)
      throw std::runtime_error(name_ + "'s sparse index " + std::to_string(target) +
                               " is beyond its " + std::to_string(count_) + " elements");
    // The substitutes have the accessor's own component type and normalization, so Component reads
    // them just like the base elements.
    const std::uint8_t* at = values + k * valueStride;
    for (std::size_t c = 0; c < components; ++c)
      dense_[target * components + c] =
          Component(at + c * static_cast<std::size_t>(componentSize_));
  }
}

}  // namespace nuvhost::model
