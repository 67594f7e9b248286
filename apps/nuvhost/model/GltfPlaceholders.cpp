/*
 * Edits a glTF file's JSON in memory so that tinygltf will load it, and for a .glb rebuilds the
 * header and first chunk around the new text. Apply finds the JSON, looks for the two extension
 * names as plain text before paying for a parse, then edits the document through MoveDracoIndices
 * and its own loop over the buffers. It has to run before the load; GltfMeshopt and GltfDraco
 * decode afterwards.
 */
#include "model/GltfPlaceholders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "model/GltfDraco.h"
#include "model/GltfMeshopt.h"

namespace nuvhost::model {

namespace {

constexpr const char* kMeshopt = GltfMeshopt::kName;
constexpr const char* kDraco = GltfDraco::kName;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;

// Copied with memcpy since the bytes need not be aligned, and read in the machine's own byte
// order. The caller must have checked that four bytes are there.
std::size_t Word(const std::vector<unsigned char>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void PutWord(std::vector<unsigned char>& bytes, std::uint32_t v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  bytes.insert(bytes.end(), p, p + 4);
}

// A Draco primitive's indices accessor has no view of its own, which tinygltf refuses: it is
// moved into the extension's object, where GltfDraco looks for it.
bool MoveDracoIndices(nlohmann::json& doc) {
  // The contains tests come before each [] because [] on a json object that is not const adds a
  // missing key as null.
  if (!doc.contains("meshes") || !doc["meshes"].is_array() || !doc.contains("accessors") ||
      !doc["accessors"].is_array())
    return false;
  const nlohmann::json& accessors = doc["accessors"];
  bool changed = false;
  for (nlohmann::json& mesh : doc["meshes"]) {
    if (!mesh.is_object() || !mesh.contains("primitives") || !mesh["primitives"].is_array())
      continue;
    for (nlohmann::json& primitive : mesh["primitives"]) {
      if (!primitive.is_object() || !primitive.contains("indices") ||
          !primitive["indices"].is_number_unsigned() || !primitive.contains("extensions") ||
          !primitive["extensions"].is_object() || !primitive["extensions"].contains(kDraco) ||
          !primitive["extensions"][kDraco].is_object())
        continue;
      const auto index = primitive["indices"].get<std::size_t>();
      if (index >= accessors.size() || !accessors[index].is_object() ||
          accessors[index].contains("bufferView"))
        continue;
      primitive["extensions"][kDraco]["indices"] = index;
      primitive.erase("indices");
      changed = true;
    }
  }
  return changed;
}

}  // namespace

void GltfPlaceholders::Apply(std::vector<unsigned char>& file) {
  const bool glb = file.size() >= 20 && std::memcmp(file.data(), "glTF", 4) == 0;
  if (!glb && file.size() >= 4 && std::memcmp(file.data(), "glTF", 4) == 0) return;
  std::size_t begin = 0, length = file.size();
  if (glb) {
    begin = 20;
    length = Word(file, 12);
    // The length is the file's own claim, so it is held against what follows the 20 bytes of file
    // and chunk headers; glb being true keeps the subtraction from wrapping.
    if (Word(file, 16) != kJsonChunk || length > file.size() - 20) return;
  }
  const auto* text = reinterpret_cast<const char*>(file.data() + begin);
  const std::string_view json(text, length);
  if (json.find(kMeshopt) == std::string_view::npos && json.find(kDraco) == std::string_view::npos)
    return;
  nlohmann::json doc = nlohmann::json::parse(text, text + length, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return;
  // A .glb's first buffer without a URI is its binary chunk, when it has one.
  const bool binary = glb && file.size() > 20 + ((length + 3) & ~std::size_t{3});
  bool changed = MoveDracoIndices(doc);
  for (std::size_t i = 0;
       doc.contains("buffers") && doc["buffers"].is_array() && i < doc["buffers"].size(); ++i) {
    nlohmann::json& buffer = doc["buffers"][i];
    if (!buffer.is_object() || buffer.contains("uri") || (i == 0 && binary)) continue;
    const auto ext = buffer.find("extensions");
    if (ext == buffer.end() || !ext->is_object() || !ext->contains(kMeshopt)) continue;
    const nlohmann::json& own = (*ext)[kMeshopt];
    if (!own.is_object()) continue;
    const auto fallback = own.find("fallback");
    if (fallback == own.end() || !fallback->is_boolean() || !fallback->get<bool>()) continue;
    // One byte, as a data URI tinygltf decodes: an empty one it refuses.
    buffer["uri"] = "data:application/octet-stream;base64,AA==";
    // Agrees with the one byte of the URI. The old length is not needed later: GltfMeshopt::Decode
    // sizes its output by count and stride.
    buffer["byteLength"] = 1;
    changed = true;
  }
  // An unchanged document is not dumped again, so the file keeps its exact bytes.
  if (!changed) return;
  std::string out = doc.dump();
  if (!glb) {
    file.assign(out.begin(), out.end());
    return;
  }
  while (out.size() % 4 != 0) out += ' ';
  // Where the chunks after the JSON start, past its padding to 4 bytes: a length of 101 takes 104,
  // so rest is 124. The min covers a file that ends without the padding.
  const std::size_t rest = std::min(file.size(), 20 + ((length + 3) & ~std::size_t{3}));
  std::vector<unsigned char> glbOut(file.begin(), file.begin() + 8);
  // With 132 bytes of new text and 1000 after the old chunk, the total is 20 + 132 + 1000 = 1152.
  // PutWord appends, so the three words must go in this order.
  PutWord(glbOut, static_cast<std::uint32_t>(20 + out.size() + (file.size() - rest)));
  PutWord(glbOut, static_cast<std::uint32_t>(out.size()));
  PutWord(glbOut, kJsonChunk);
  glbOut.insert(glbOut.end(), out.begin(), out.end());
  glbOut.insert(glbOut.end(), file.begin() + static_cast<std::ptrdiff_t>(rest), file.end());
  file = std::move(glbOut);
}

}  // namespace nuvhost::model
