#include "model/GltfMeshopt.h"

#ifdef NUV_HAVE_MESHOPT
#include <meshoptimizer.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nuvhost::model {

namespace {

// The most a codec's bytes unpack to: meshoptimizer's vertex codec spends at least 2 bits on a
// group of 16 bytes (64 to 1, for bytes that never change), its index codecs at least a byte a
// triangle or an index. Twice that, and a few blocks' worth more for short views.
constexpr std::size_t kMostPerByte = 128;
constexpr std::size_t kSlack = std::size_t{64} * 1024;
// All the views unpacked together stay within what 32-bit offsets reach, as a .glb's do.
constexpr std::size_t kMostInAll = std::numeric_limits<std::uint32_t>::max();

// One line of words, joined in one string: messages made inside loops.
std::string Words(std::initializer_list<std::string_view> words) {
  std::string text;
  for (const std::string_view word : words) text.append(word);
  return text;
}

// A whole number of the extension's object, or `otherwise` when it is not there.
std::size_t Number(const tinygltf::Value& ext, const char* key, const std::string& name,
                   std::optional<std::size_t> otherwise = std::nullopt) {
  if (!ext.Has(key)) {
    if (otherwise) return *otherwise;
    throw std::runtime_error(name + " has no " + key);
  }
  const tinygltf::Value& v = ext.Get(key);
  const double d = v.IsNumber() ? v.GetNumberAsDouble() : -1.0;
  // Below 2^53, where a double still holds every whole number.
  if (!(d >= 0.0) || d != static_cast<double>(static_cast<std::uint64_t>(d)) || d > 9.0e15)
    throw std::runtime_error(name + "'s " + key + " is not a whole number of 0 or more");
  return static_cast<std::size_t>(d);
}

std::string Text(const tinygltf::Value& ext, const char* key, const std::string& name,
                 const char* otherwise = nullptr) {
  if (!ext.Has(key)) {
    if (otherwise != nullptr) return otherwise;
    throw std::runtime_error(name + " has no " + key);
  }
  const tinygltf::Value& v = ext.Get(key);
  if (!v.IsString()) throw std::runtime_error(name + "'s " + key + " is not a string");
  return v.Get<std::string>();
}

}  // namespace

void GltfMeshopt::Decode(tinygltf::Model& model) {
  std::size_t total = 0;
  for (std::size_t v = 0; v < model.bufferViews.size(); ++v) {
    const auto found = model.bufferViews[v].extensions.find(kName);
    if (found == model.bufferViews[v].extensions.end()) continue;
    const std::string name = "buffer view " + std::to_string(v) + " (" + kName + ")";
    const tinygltf::Value& ext = found->second;
    if (!ext.IsObject()) throw std::runtime_error(name + " is not an object");
    const std::size_t buffer = Number(ext, "buffer", name);
    const std::size_t offset = Number(ext, "byteOffset", name, 0);
    const std::size_t length = Number(ext, "byteLength", name);
    const std::size_t stride = Number(ext, "byteStride", name);
    const std::size_t count = Number(ext, "count", name);
    const std::string mode = Text(ext, "mode", name);
    const std::string filter = Text(ext, "filter", name, "NONE");
    if (buffer >= model.buffers.size())
      throw std::runtime_error(name + " names buffer " + std::to_string(buffer) +
                               ", which does not exist");
    const std::vector<unsigned char>& source = model.buffers[buffer].data;
    if (offset > source.size() || length > source.size() - offset)
      throw std::runtime_error(name + " runs past the end of buffer " + std::to_string(buffer));
    const bool indices = mode == "TRIANGLES" || mode == "INDICES";
    if (mode != "ATTRIBUTES" && !indices)
      throw std::runtime_error(Words({name, " has the unknown mode ", mode}));
    if (indices ? stride != 2 && stride != 4 : stride == 0 || stride > 256 || stride % 4 != 0)
      throw std::runtime_error(Words({name, " has a byte stride of ", std::to_string(stride),
                                      ", which its mode ", mode, " does not take"}));
    if (mode == "TRIANGLES" && count % 3 != 0)
      throw std::runtime_error(name + " has " + std::to_string(count) +
                               " indices, not whole triangles");
    // The unpacked size, bounded before it is allocated.
    if (count > (kMostPerByte * length + kSlack) / stride)
      throw std::runtime_error(name + " claims " + std::to_string(count) + " elements of " +
                               std::to_string(stride) + " bytes, more than its " +
                               std::to_string(length) + " compressed bytes hold");
    const std::size_t size = count * stride;
    if (size > kMostInAll - total)
      throw std::runtime_error(name + " takes the unpacked views past 4 GB");
    total += size;
    if (model.bufferViews[v].byteLength > size)
      throw std::runtime_error(name + " unpacks to " + std::to_string(size) +
                               " bytes, fewer than the view's byteLength " +
                               std::to_string(model.bufferViews[v].byteLength));
    if (filter != "NONE" &&
        (indices || (filter == "OCTAHEDRAL" && stride != 4 && stride != 8) ||
         (filter == "QUATERNION" && stride != 8) ||
         (filter != "OCTAHEDRAL" && filter != "QUATERNION" && filter != "EXPONENTIAL")))
      throw std::runtime_error(
          Words({name, " has the filter ", filter, ", which its mode ", mode, " and byte stride ",
                 std::to_string(stride), " do not take"}));

    tinygltf::Buffer unpacked;
    unpacked.data.resize(size);
    const unsigned char* packed = source.data() + offset;
#ifdef NUV_HAVE_MESHOPT
    int failed = 0;
    if (mode == "ATTRIBUTES") {
      failed = meshopt_decodeVertexBuffer(unpacked.data.data(), count, stride, packed, length);
    } else if (mode == "TRIANGLES") {
      failed = meshopt_decodeIndexBuffer(unpacked.data.data(), count, stride, packed, length);
    } else {
      failed = meshopt_decodeIndexSequence(unpacked.data.data(), count, stride, packed, length);
    }
    if (failed != 0) throw std::runtime_error(name + " does not decode");
    if (filter == "OCTAHEDRAL") {
      meshopt_decodeFilterOct(unpacked.data.data(), count, stride);
    } else if (filter == "QUATERNION") {
      meshopt_decodeFilterQuat(unpacked.data.data(), count, stride);
    } else if (filter == "EXPONENTIAL") {
      meshopt_decodeFilterExp(unpacked.data.data(), count, stride);
    }
#else
    // A build without the codecs (the web page's) reads no view they pack.
    (void)packed;
    throw std::runtime_error(name + " is packed by " + kName + ", which this build does not read");
#endif
    model.buffers.push_back(std::move(unpacked));
    model.bufferViews[v].buffer = static_cast<int>(model.buffers.size() - 1);
    model.bufferViews[v].byteOffset = 0;
  }
}

}  // namespace nuvhost::model
