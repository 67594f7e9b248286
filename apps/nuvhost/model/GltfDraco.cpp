/*
 * Turns Draco-compressed primitives of a loaded tinygltf model into ordinary ones. Decode walks
 * the meshes and hands a primitive that carries the extension to DecodePrimitive, which checks its
 * references, decodes the compressed view, and lays the attributes and then the indices out in one
 * new buffer. AddAccessor then appends views and accessors over that buffer, and the primitive is
 * pointed at them; the old accessors stay in the model. Without Draco, Decode just checks that the
 * positions have uncompressed data to fall back on. Errors leave as exceptions, and primitives
 * converted before one stay converted.
 */
#include "model/GltfDraco.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef NUV_HAVE_DRACO
#include <draco/compression/decode.h>
#endif

namespace nuvhost::model {

namespace {

#ifdef NUV_HAVE_DRACO

// Fewer points than this many per compressed byte, and a few thousand more for small ones:
// far beyond what Draco reaches on real meshes, so that a few bytes cannot claim gigabytes.
constexpr std::size_t kMostPerByte = 256;
// The slack keeps small views from being refused: 10 compressed bytes may stand for 256 * 10 +
// 4096 = 6656 elements.
constexpr std::size_t kSlack = 4096;

// One line of words, joined in one string: messages made inside loops.
std::string Words(std::initializer_list<std::string_view> words) {
  std::string text;
  for (const std::string_view word : words) text.append(word);
  return text;
}

// The result never exceeds 4, which Append's fixed array relies on. 0 stands for types such as
// matrices, and DecodePrimitive turns it into an error.
int ComponentsOf(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    default:
      return 0;
  }
}

// Each point's value of `attribute` as `components` numbers of type T, appended to `out`.
template <typename T>
bool Append(const draco::PointAttribute& attribute, std::size_t points, int components,
            std::vector<unsigned char>& out) {
  // Four slots are enough because ComponentsOf gives at most 4.
  T value[4] = {};
  for (std::size_t i = 0; i < points; ++i) {
    // Points can share one stored value, so the map is followed for each point. Writing one value
    // per point in point order keeps all attributes in step, and lets one index address them
    // together.
    const draco::AttributeValueIndex at =
        attribute.mapped_index(draco::PointIndex(static_cast<std::uint32_t>(i)));
    // A failure can leave earlier points already appended to `out`; the caller throws and drops
    // the buffer.
    if (!attribute.ConvertValue<T>(at, static_cast<std::int8_t>(components), value)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(value);
    // Values are packed without gaps, three floats taking 12 bytes, which is why the view made
    // later sets no stride.
    out.insert(out.end(), bytes, bytes + sizeof(T) * static_cast<std::size_t>(components));
  }
  return true;
}

// Picks the template instance for a component type known only at run time, so the bytes match what
// the primitive's accessor declares. Types not listed, such as double, give false.
bool AppendAs(int componentType, const draco::PointAttribute& attribute, std::size_t points,
              int components, std::vector<unsigned char>& out) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      return Append<std::int8_t>(attribute, points, components, out);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return Append<std::uint8_t>(attribute, points, components, out);
    case TINYGLTF_COMPONENT_TYPE_SHORT:
      return Append<std::int16_t>(attribute, points, components, out);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return Append<std::uint16_t>(attribute, points, components, out);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      return Append<std::uint32_t>(attribute, points, components, out);
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return Append<float>(attribute, points, components, out);
    default:
      return false;
  }
}

// A new view over `length` bytes from `first` of a buffer, and a copy of `accessor` on it.
int AddAccessor(tinygltf::Model& model, int buffer, std::size_t first, std::size_t length,
                const tinygltf::Accessor& accessor) {
  // The stride keeps its default of 0, which means tightly packed, as Append writes.
  tinygltf::BufferView view;
  view.buffer = buffer;
  view.byteOffset = first;
  view.byteLength = length;
  model.bufferViews.push_back(view);
  // Copied before the push below, because `accessor` may refer to an element of the vector that is
  // about to grow. The copy keeps the count, type, normalisation and bounds.
  tinygltf::Accessor copy = accessor;
  copy.bufferView = static_cast<int>(model.bufferViews.size() - 1);
  // The old offset and sparse overrides belonged to the old storage. The decoded values are
  // complete and begin where the new view begins.
  copy.byteOffset = 0;
  copy.sparse = {};
  model.accessors.push_back(copy);
  return static_cast<int>(model.accessors.size() - 1);
}

// The model's buffers, views and accessors grow only after the last check has passed, so a throw
// from here adds none of them. The references taken into those vectors below depend on that order
// too.
void DecodePrimitive(tinygltf::Model& model, tinygltf::Primitive& primitive,
                     const tinygltf::Value& ext, const std::string& name) {
  if (!ext.IsObject() || !ext.Has("bufferView") || !ext.Get("bufferView").IsInt() ||
      !ext.Has("attributes") || !ext.Get("attributes").IsObject())
    throw std::runtime_error(name + " has no buffer view or no attributes");
  const int viewIndex = ext.Get("bufferView").GetNumberAsInt();
  // The sign is tested before the cast, since a negative index would become a huge unsigned one.
  if (viewIndex < 0 || static_cast<std::size_t>(viewIndex) >= model.bufferViews.size())
    throw std::runtime_error(name + " names buffer view " + std::to_string(viewIndex) +
                             ", which does not exist");
  const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(viewIndex)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
    throw std::runtime_error(name + "'s buffer view names no buffer");
  const std::vector<unsigned char>& data =
      model.buffers[static_cast<std::size_t>(view.buffer)].data;
  // Testing the offset first keeps the subtraction from wrapping, and comparing against the
  // remainder avoids a sum that could overflow. With 100 bytes of data and an offset of 90, a
  // length of 20 is more than the 10 left and throws.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
    throw std::runtime_error(name + "'s buffer view runs past the end of its buffer");

  // What the primitive's accessors claim, bounded by the compressed bytes before decoding.
  const tinygltf::Value& ids = ext.Get("attributes");
  const std::size_t most = kMostPerByte * view.byteLength + kSlack;
  // An attribute named by the extension but not by the primitive is skipped, here and in the
  // copying loop alike. That loop therefore uses accessor indices without checking them again.
  for (const std::string& key : ids.Keys()) {
    const auto at = primitive.attributes.find(key);
    if (at == primitive.attributes.end()) continue;
    if (at->second < 0 || static_cast<std::size_t>(at->second) >= model.accessors.size())
      throw std::runtime_error(Words({name, "'s ", key, " accessor does not exist"}));
    if (model.accessors[static_cast<std::size_t>(at->second)].count > most)
      throw std::runtime_error(
          Words({name, "'s ", key, " accessor claims ",
                 std::to_string(model.accessors[static_cast<std::size_t>(at->second)].count),
                 " elements, more than its ", std::to_string(view.byteLength),
                 " compressed bytes hold"}));
  }

  // The decoder buffer refers to the model's bytes without copying them, so the source buffer must
  // stay in place until decoding ends.
  draco::DecoderBuffer in;
  in.Init(reinterpret_cast<const char*>(data.data() + view.byteOffset), view.byteLength);
  // The kind of geometry is read first because Draco has a separate decoding call for meshes and
  // for point clouds.
  const auto type = draco::Decoder::GetEncodedGeometryType(&in);
  if (!type.ok() || (type.value() != draco::TRIANGULAR_MESH && type.value() != draco::POINT_CLOUD))
    throw std::runtime_error(name + " does not decode");
  draco::Decoder decoder;
  std::unique_ptr<draco::PointCloud> cloud;
  const draco::Mesh* mesh = nullptr;
  if (type.value() == draco::TRIANGULAR_MESH) {
    auto decoded = decoder.DecodeMeshFromBuffer(&in);
    if (!decoded.ok()) throw std::runtime_error(name + " does not decode");
    // The raw pointer is taken before ownership moves to `cloud`. The move does not relocate the
    // mesh, so `mesh` stays valid as long as `cloud` lives; it stays null for a point cloud.
    mesh = decoded.value().get();
    cloud = std::move(decoded).value();
  } else {
    auto decoded = decoder.DecodePointCloudFromBuffer(&in);
    if (!decoded.ok()) throw std::runtime_error(name + " does not decode");
    cloud = std::move(decoded).value();
  }
  const std::size_t points = cloud->num_points();

  tinygltf::Buffer out;
  // Keeps attribute names and start offsets in the order written, which is ascending; the views
  // are derived from it at the end.
  std::vector<std::pair<std::string, std::size_t>> starts;
  for (const std::string& key : ids.Keys()) {
    const auto at = primitive.attributes.find(key);
    if (at == primitive.attributes.end()) continue;
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(at->second)];
    const tinygltf::Value& id = ids.Get(key);
    // A negative or non-integer id becomes null here, and so shares the error for an id the data
    // does not have.
    const draco::PointAttribute* attribute =
        id.IsInt() && id.GetNumberAsInt() >= 0
            ? cloud->GetAttributeByUniqueId(static_cast<std::uint32_t>(id.GetNumberAsInt()))
            : nullptr;
    if (attribute == nullptr)
      throw std::runtime_error(Words({name, " has no attribute of the id its ", key, " names"}));
    // Equality also bounds the copy: the accessor's count was held under `most` above, so `points`
    // is as well.
    if (accessor.count != points)
      throw std::runtime_error(
          Words({name, "'s ", key, " accessor has ", std::to_string(accessor.count),
                 " elements, its data ", std::to_string(points)}));
    const int components = ComponentsOf(accessor.type);
    if (components == 0)
      throw std::runtime_error(
          Words({name, "'s ", key, " accessor has a type Draco does not hold"}));
    while (out.data.size() % 4 != 0) out.data.push_back(0);
    // Recorded after the padding, so an attribute starts at a multiple of four. Five points of
    // three bytes end at 15, one zero is added, and the next attribute starts at 16.
    starts.emplace_back(key, out.data.size());
    if (!AppendAs(accessor.componentType, *attribute, points, components, out.data))
      throw std::runtime_error(
          Words({name, "'s ", key, " cannot be given as its accessor's type"}));
  }
  // GltfPlaceholders moved an indices accessor without a view of its own into the extension.
  if (primitive.indices < 0 && ext.Has("indices") && ext.Get("indices").IsInt())
    primitive.indices = ext.Get("indices").GetNumberAsInt();
  std::size_t indexStart = 0;
  // Faces are written only for a mesh whose primitive has an indices accessor. A point cloud, or a
  // primitive without indices, gets new attributes alone.
  const bool indexed = mesh != nullptr && primitive.indices >= 0;
  if (indexed) {
    if (static_cast<std::size_t>(primitive.indices) >= model.accessors.size())
      throw std::runtime_error(name + "'s indices accessor does not exist");
    // A face gives three indices, so 12 faces need an accessor with a count of 36.
    if (model.accessors[static_cast<std::size_t>(primitive.indices)].count !=
        3 * static_cast<std::size_t>(mesh->num_faces()))
      throw std::runtime_error(
          name + "'s indices accessor has " +
          std::to_string(model.accessors[static_cast<std::size_t>(primitive.indices)].count) +
          " elements, its data " + std::to_string(3 * mesh->num_faces()));
    indexStart = out.data.size();
    for (draco::FaceIndex f(0); f < mesh->num_faces(); ++f) {
      for (int k = 0; k < 3; ++k) {
        // These are point indices, matching the point order in which Append wrote the attributes.
        // They are stored as 32 bits whatever type the accessor declared, and the new accessor's
        // type is set to match below.
        const std::uint32_t index = mesh->face(f)[k].value();
        const auto* bytes = reinterpret_cast<const unsigned char*>(&index);
        out.data.insert(out.data.end(), bytes, bytes + 4);
      }
    }
  }

  // Each new view ends where the next begins; they are made from the last back.
  std::size_t end = out.data.size();
  // Growing this vector may move its elements, so `data` must not be used from here on; the same
  // holds for `view` once a view is added.
  model.buffers.push_back(std::move(out));
  const int buffer = static_cast<int>(model.buffers.size() - 1);
  // Makes the view from `first` to the current end, then moves the end back to `first`. With
  // starts at 0 and 120, indices at 200 and 272 bytes in all, the calls give 200 to 272, 120 to
  // 200 and 0 to 120.
  const auto viewUntil = [&](std::size_t first, const tinygltf::Accessor& accessor) {
    const int index = AddAccessor(model, buffer, first, end - first, accessor);
    end = first;
    return index;
  };
  if (indexed) {
    // Changed as a copy, so the original accessor keeps its declared type for any other primitive
    // that uses it.
    tinygltf::Accessor indices = model.accessors[static_cast<std::size_t>(primitive.indices)];
    indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    primitive.indices = viewUntil(indexStart, indices);
  }
  // Runs backwards and after the indices, because viewUntil needs descending starts. Padding
  // between two attributes falls at the tail of the earlier one's view.
  for (auto s = starts.rbegin(); s != starts.rend(); ++s) {
    const tinygltf::Accessor accessor =
        model.accessors[static_cast<std::size_t>(primitive.attributes[s->first])];
    primitive.attributes[s->first] = viewUntil(s->second, accessor);
  }
}

#endif

}  // namespace

bool GltfDraco::Available() {
#ifdef NUV_HAVE_DRACO
  return true;
#else
  return false;
#endif
}

// The extension entry stays on the primitive after decoding, so a second call would decode it
// again and append another set of accessors.
void GltfDraco::Decode(tinygltf::Model& model) {
  for (std::size_t m = 0; m < model.meshes.size(); ++m) {
    for (std::size_t p = 0; p < model.meshes[m].primitives.size(); ++p) {
      // This reference survives DecodePrimitive, which appends to the buffers, views and accessors
      // but not to meshes or primitives.
      tinygltf::Primitive& primitive = model.meshes[m].primitives[p];
      const auto found = primitive.extensions.find(kName);
      if (found == primitive.extensions.end()) continue;
      const std::string name =
          "mesh " + std::to_string(m) + " primitive " + std::to_string(p) + " (" + kName + ")";
#ifdef NUV_HAVE_DRACO
      DecodePrimitive(model, primitive, found->second, name);
#else
      // The file's own uncompressed accessors, where it has them, are drawn instead.
      const auto position = primitive.attributes.find("POSITION");
      // A position accessor with a buffer view of its own is taken as the sign that uncompressed
      // data is there; other attributes are not examined.
      if (position == primitive.attributes.end() || position->second < 0 ||
          static_cast<std::size_t>(position->second) >= model.accessors.size() ||
          model.accessors[static_cast<std::size_t>(position->second)].bufferView < 0)
        throw std::runtime_error(name + " is compressed, which this build does not read");
#endif
    }
  }
}

}  // namespace nuvhost::model
