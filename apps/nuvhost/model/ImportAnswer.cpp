/*
 * Builds and takes apart a byte stream that carries either a scene or one error message from the
 * program that imported a model to the one that shows it. The static builders write the header, a
 * texture and an error, while Add takes the stream in chunks of whatever size and Read turns the
 * finished stream into a Scene. Add gathers the header in head_ first, and Size judges the counts
 * in it before room is made for the lists. From then on received_ is the position in the stream
 * that decides where each byte goes. Once spoilt_ is set, Add and Read both give false.
 */
#include "model/ImportAnswer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace nuvhost::model {

namespace {

constexpr std::uint32_t kMagic = 0x4d56554e;
constexpr std::uint8_t kTriangles = 0;
constexpr std::uint8_t kError = 1;
// Magic, kind and message length, 9 bytes in all; the text follows straight after.
constexpr std::size_t kErrorHeader = 4 + 1 + 4;
// magic, kind, up axis, up axis negative, vertices, indices, points, line ends, texture bytes,
// warning bytes, materials
constexpr std::size_t kCountsAt = 4 + 1 + 4 + 1;
// Five counts of 64 bits, the warning's length in 32 and the materials in 64: 10 + 40 + 4 + 8 = 62
// bytes. SceneHeader, CountsOf and this sum must change together.
constexpr std::size_t kTrianglesHeader = kCountsAt + std::size_t{5} * 8 + 4 + 8;
static_assert(sizeof(Material) == 23 * 4 + 9 * 32 + 4,
              "Material has padding, whose bytes the answer would carry unset");
// What a texture's bytes in the answer take in the host, at its peak: the pixels, the GL's
// copy of them with their mipmaps (a third more), and the level being made (a quarter).
constexpr std::uint64_t kTextureCost = 3;

// Writes the value's bytes as they lie in memory, so both ends must agree on byte order and on the
// width of each type.
template <typename T>
void Append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies rather than casts, because fields lie at unaligned offsets such as 5. There is no bounds
// check: callers make sure first that the bytes are there.
template <typename T>
T At(const std::vector<char>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

// The fields go out one by one, without padding, in the order CountsOf reads them. After this
// header the receiver expects vertices, indices, points, line ends, materials, textures and the
// warning's text.
std::string ImportAnswer::SceneHeader(UpDirection up, const Counts& counts) {
  std::string out;
  Append(out, kMagic);
  Append(out, kTriangles);
  Append(out, static_cast<std::int32_t>(up.Axis()));
  Append(out, static_cast<std::uint8_t>(up.Negative() ? 1 : 0));
  Append(out, counts.vertices);
  Append(out, counts.indices);
  Append(out, counts.points);
  Append(out, counts.lineEnds);
  Append(out, counts.textureBytes);
  Append(out, counts.warningBytes);
  Append(out, counts.materials);
  return out;
}

// Eight bytes of size, then the pixels at four bytes each, so a 2 by 2 texture takes 8 + 16 = 24
// bytes of the header's textureBytes.
std::string ImportAnswer::TextureBytes(const Texture& texture) {
  std::string out;
  Append(out, static_cast<std::uint32_t>(texture.width));
  Append(out, static_cast<std::uint32_t>(texture.height));
  out.append(reinterpret_cast<const char*>(texture.rgba.data()), texture.rgba.size());
  return out;
}

std::string ImportAnswer::Error(const std::string& message) {
  // Cut to the limit, since the receiver rejects a longer message as malformed.
  const std::string text = message.substr(0, kMaxMessage);
  std::string out;
  Append(out, kMagic);
  Append(out, kError);
  Append(out, static_cast<std::uint32_t>(text.size()));
  return out + text;
}

// Takes the next chunk and gives false once the stream can no longer become a valid answer. Chunks
// may end anywhere, even inside a number.
bool ImportAnswer::Add(const char* data, std::size_t size) {
  // The header first, a piece at a time, until it tells what follows.
  while (size > 0 && head_.size() < HeadSize()) {
    // HeadSize grows as the header becomes readable, so it is asked anew on each turn: an error of
    // 3 characters is taken as 5, then 9, then 12 bytes.
    const std::size_t take = std::min(size, HeadSize() - head_.size());
    head_.insert(head_.end(), data, data + take);
    data += take;
    size -= take;
    received_ += take;
    // True on one turn only, when the last header byte arrives. The lists get their full size
    // here, and Store later copies into them without growing them.
    if (head_.size() == kTrianglesHeader && Kind() == kTriangles) {
      bool allowed = false;
      const auto size = Size(allowed);
      tooLarge_ = size && *size > 0 && !allowed;
      if (size && *size > 0 && allowed) {
        const Counts counts = CountsOf();
        vertices_.resize(counts.vertices);
        indices_.resize(counts.indices);
        points_.resize(counts.points);
        lineEnds_.resize(counts.lineEnds);
        materials_.resize(counts.materials);
        tail_.reserve(counts.warningBytes);
      }
    }
  }
  const auto expected = Expected();
  // Nothing is expected yet while the header is incomplete, and the loop above has then used up
  // the whole chunk.
  if (!expected) return !spoilt_;
  // The comparison with received_ comes first so that the subtraction cannot wrap below zero. A
  // malformed or too large header expects 0 bytes and so ends here as well.
  if (spoilt_ || received_ > *expected || size > *expected - received_) {
    spoilt_ = true;
    return false;
  }
  // An error's text is part of head_, so bytes left over here belong to a scene.
  if (size > 0 && Kind() == kTriangles) Store(received_, data, size);
  received_ += size;
  return !spoilt_;
}

// Spreads one chunk over the lists it touches. The offset counts from the start of the stream,
// header included, and the caller has checked that the chunk stays within the expected length.
void ImportAnswer::Store(std::uint64_t offset, const char* data, std::size_t size) {
  // The lists in the order they come, then the rest.
  const std::pair<char*, std::uint64_t> lists[] = {
      {reinterpret_cast<char*>(vertices_.data()), vertices_.size() * sizeof(Vertex)},
      {reinterpret_cast<char*>(indices_.data()), indices_.size() * sizeof(std::uint32_t)},
      {reinterpret_cast<char*>(points_.data()), points_.size() * sizeof(Vertex)},
      {reinterpret_cast<char*>(lineEnds_.data()), lineEnds_.size() * sizeof(Vertex)},
      {reinterpret_cast<char*>(materials_.data()), materials_.size() * sizeof(Material)}};
  std::uint64_t begin = kTrianglesHeader;
  for (const auto& [to, bytes] : lists) {
    const std::uint64_t end = begin + bytes;
    if (size > 0 && offset < end) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset));
      // A chunk that ends inside an element is fine, as the next one goes on at the following
      // byte.
      std::memcpy(to + (offset - begin), data, take);
      offset += take;
      data += take;
      size -= take;
    }
    begin = end;
  }
  StoreTextures(data, size);
  tail_.insert(tail_.end(), data, data + size);
}

// Moves data and size past what it takes, so that Store finds the warning's text in what remains.
// Between calls, textureHead_ keeps a partly read size and pixelsLeft_ the bytes still missing
// from the last texture.
void ImportAnswer::StoreTextures(const char*& data, std::size_t& size) {
  const std::uint64_t texturesEnd = CountsOf().textureBytes;
  while (size > 0 && texturesIn_ < texturesEnd && !spoilt_) {
    std::size_t take = 0;
    if (pixelsLeft_ == 0) {
      // A texture's width and height, then room for its pixels, once both are in.
      take = static_cast<std::size_t>(
          std::min<std::uint64_t>({size, 8 - textureHead_.size(), texturesEnd - texturesIn_}));
      textureHead_.insert(textureHead_.end(), data, data + take);
      if (textureHead_.size() == 8) {
        const std::uint32_t width = At<std::uint32_t>(textureHead_, 0);
        const std::uint32_t height = At<std::uint32_t>(textureHead_, 4);
        textureHead_.clear();
        const auto side = static_cast<std::uint32_t>(std::min(maxTextureSide_, Texture::kMaxSide));
        // The product can wrap for huge sizes, but it is looked at only after both sides have
        // passed their limit.
        const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height * 4;
        // texturesIn_ does not yet count the bytes just taken, hence the extra subtraction of
        // take.
        if (width < 1 || height < 1 || width > side || height > side ||
            bytes > texturesEnd - texturesIn_ - take) {
          spoilt_ = true;
          return;
        }
        Texture texture;
        texture.width = static_cast<int>(width);
        texture.height = static_cast<int>(height);
        texture.rgba.resize(bytes);
        textures_.push_back(std::move(texture));
        pixelsLeft_ = bytes;
      }
    } else {
      take = static_cast<std::size_t>(std::min<std::uint64_t>(size, pixelsLeft_));
      std::vector<std::uint8_t>& rgba = textures_.back().rgba;
      // The write position follows from what is missing: with 16 bytes of pixels and 10 left, the
      // next go to offset 6.
      std::memcpy(rgba.data() + (rgba.size() - pixelsLeft_), data, take);
      pixelsLeft_ -= take;
    }
    texturesIn_ += take;
    data += take;
    size -= take;
  }
}

// False means that there is no usable answer: incomplete, spoilt or refused. True means that it
// was understood, with error empty for a scene and filled for a failure; scene and warning are
// changed only on success.
bool ImportAnswer::Read(const std::string& path, Scene& scene, std::string& error,
                        std::string* warning) {
  const auto expected = Expected();
  if (spoilt_ || !expected || *expected == 0 || received_ != *expected) return false;
  auto printable = [](std::string text) {
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
  };
  // The path as given, whatever it holds: those who show the message escape it as they show
  // every name.
  auto naming = [&path, &printable](const std::string& message) {
    // A message that already begins with the path has it taken off and put back, so that it is not
    // named twice and control characters are replaced in the message alone.
    const std::string named = path + ": ";
    return named + printable(message.rfind(named, 0) == 0 ? message.substr(named.size()) : message);
  };
  if (Kind() == kError) {
    error = naming(std::string(head_.begin() + kErrorHeader, head_.end()));
    return true;
  }
  Scene loaded;
  loaded.SetUp(UpDirection(At<std::int32_t>(head_, 5), At<std::uint8_t>(head_, 9) == 1));
  const Counts counts = CountsOf();

  // The textures first, so that the triangles can take them; each must be whole, and they must
  // fill their part of the answer exactly.
  if (texturesIn_ != counts.textureBytes || pixelsLeft_ != 0 || !textureHead_.empty()) return false;
  for (Texture& texture : textures_) loaded.AddTexture(std::move(texture));
  textures_ = {};
  for (const Material& material : materials_) loaded.AddMaterial(material);
  materials_ = {};

  // The lists are about to be moved out, so a second Read must give false rather than an emptied
  // scene.
  spoilt_ = true;
  // Indices outside the vertices leave their triangles out.
  if (!indices_.empty()) loaded.AddMesh(std::move(vertices_), std::move(indices_));
  for (const Vertex& point : points_) loaded.AddPoint(point);
  // Two ends in a row make one line; Size has refused odd counts.
  for (std::size_t i = 0; i + 1 < lineEnds_.size(); i += 2)
    loaded.AddLine(lineEnds_[i], lineEnds_[i + 1]);
  vertices_ = {};
  indices_ = {};
  points_ = {};
  lineEnds_ = {};
  if (loaded.Empty()) {
    error = path + ": the model has nothing to show (no triangles, lines or points)";
    return true;
  }
  error.clear();
  if (warning != nullptr) {
    const std::string text(tail_.begin(), tail_.end());
    *warning = text.empty() ? "" : naming(text);
  }
  scene = std::move(loaded);
  return true;
}

// How long head_ must become, as far as its bytes so far can tell. For a malformed header it is
// the present length, which ends the loop in Add.
std::size_t ImportAnswer::HeadSize() const {
  if (head_.size() < 5) return 5;
  if (At<std::uint32_t>(head_, 0) != kMagic) return head_.size();
  if (Kind() == kTriangles) return kTrianglesHeader;
  if (Kind() != kError) return head_.size();
  if (head_.size() < kErrorHeader) return kErrorHeader;
  const std::uint32_t size = At<std::uint32_t>(head_, 5);
  return size > kMaxMessage ? head_.size() : kErrorHeader + size;
}

std::uint8_t ImportAnswer::Kind() const {
  return static_cast<std::uint8_t>(head_[4]);
}

ImportAnswer::Counts ImportAnswer::CountsOf() const {
  return {At<std::uint64_t>(head_, kCountsAt),      At<std::uint64_t>(head_, kCountsAt + 8),
          At<std::uint64_t>(head_, kCountsAt + 16), At<std::uint64_t>(head_, kCountsAt + 24),
          At<std::uint64_t>(head_, kCountsAt + 32), At<std::uint32_t>(head_, kCountsAt + 40),
          At<std::uint64_t>(head_, kCountsAt + 44)};
}

// Folds a scene that is too large into 0, like a malformed one; Add calls Size itself where it has
// to tell the two apart.
std::optional<std::uint64_t> ImportAnswer::Expected() const {
  bool allowed = false;
  const auto size = Size(allowed);
  return size && !allowed ? 0 : size;
}

// Gives nothing while the header is incomplete and 0 when it is malformed. Otherwise the result is
// above 0, and allowed says whether the scene fits maxBytes_; only then is it the true length of
// the stream.
std::optional<std::uint64_t> ImportAnswer::Size(bool& allowed) const {
  allowed = true;
  if (head_.size() < 5) return std::nullopt;
  if (At<std::uint32_t>(head_, 0) != kMagic) return 0;
  if (Kind() == kError) {
    if (head_.size() < kErrorHeader) return std::nullopt;
    const std::uint32_t size = At<std::uint32_t>(head_, 5);
    if (size > kMaxMessage) return 0;
    return kErrorHeader + size;
  }
  if (Kind() != kTriangles) return 0;
  if (head_.size() < kTrianglesHeader) return std::nullopt;
  const std::int32_t up = At<std::int32_t>(head_, 5);
  const std::uint8_t negative = At<std::uint8_t>(head_, 9);
  const Counts counts = CountsOf();
  // Indices of 32 bits reach no further.
  if (up < 0 || up > 2 || negative > 1 || counts.vertices > std::uint64_t{0xffffffff} ||
      counts.indices + counts.points + counts.lineEnds == 0 || counts.indices % 3 != 0 ||
      counts.lineEnds % 2 != 0 || counts.warningBytes > kMaxMessage ||
      counts.materials > Scene::kMaxMaterials)
    return 0;
  // A header that makes sense from here on: what it promises is either allowed or too large.
  // Each count within the limit first, so that their sum cannot wrap round.
  allowed = false;
  if (maxBytes_ < kTrianglesHeader) return kTrianglesHeader;
  const std::uint64_t room = maxBytes_ - kTrianglesHeader;
  const std::uint64_t vertexRoom = room / sizeof(Vertex);
  if (counts.vertices > vertexRoom || counts.points > vertexRoom || counts.lineEnds > vertexRoom ||
      counts.indices > room / sizeof(std::uint32_t))
    return maxBytes_;
  const std::uint64_t vertices = counts.vertices + counts.points + counts.lineEnds;
  const std::uint64_t bytes = vertices * sizeof(Vertex) + counts.indices * sizeof(std::uint32_t) +
                              counts.materials * sizeof(Material);
  if (bytes > room) return maxBytes_;
  // What is left after the vertices holds the textures, three times over, and the warning.
  const std::uint64_t left = room - bytes;
  // With 1000 bytes left, textures of 300 count as 900 and leave 100 for the warning. Dividing
  // first keeps the multiplication from wrapping.
  if (counts.textureBytes > left / kTextureCost ||
      counts.warningBytes > left - counts.textureBytes * kTextureCost)
    return maxBytes_;
  allowed = true;
  // Textures count once here, since the threefold cost is a matter of memory and not of bytes in
  // the stream.
  return kTrianglesHeader + bytes + counts.textureBytes + counts.warningBytes;
}

}  // namespace nuvhost::model
