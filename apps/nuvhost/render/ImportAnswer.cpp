/*
 * Encodes and decodes a binary answer that carries either a model's triangles with its up
 * direction or an error message. SceneHeader and Error produce the bytes, with the raw vertices to
 * follow a scene header; Add gathers them in pieces and Read decodes the whole. Both rely on
 * Expected, which derives the full length from the header. Numbers and vertices are copied as they
 * lie in memory, so both ends must share byte order and Vertex layout.
 */
#include "render/ImportAnswer.h"

#include <cstring>

namespace nuvhost::render {

namespace {

constexpr std::uint32_t kMagic = 0x4d56554e;
constexpr std::uint8_t kTriangles = 0;
constexpr std::uint8_t kError = 1;
constexpr std::size_t kErrorHeader = 4 + 1 + 4;
// magic, kind, up axis, up axis negative, corners
constexpr std::size_t kTrianglesHeader = 4 + 1 + 4 + 1 + 8;
constexpr std::size_t kCornersAt = 10;

template <typename T>
void Append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies rather than casts, since fields are packed and offset 5 is not aligned for an int. The
// caller makes sure the bytes are there.
template <typename T>
T At(const std::vector<char>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

std::string ImportAnswer::SceneHeader(UpDirection up, std::uint64_t corners) {
  std::string out;
  Append(out, kMagic);
  Append(out, kTriangles);
  Append(out, static_cast<std::int32_t>(up.Axis()));
  Append(out, static_cast<std::uint8_t>(up.Negative() ? 1 : 0));
  Append(out, corners);
  return out;
}

std::string ImportAnswer::Error(const std::string& message) {
  // Cut to the limit that Expected enforces, or the reader would refuse the answer.
  const std::string text = message.substr(0, kMaxMessage);
  std::string out;
  Append(out, kMagic);
  Append(out, kError);
  Append(out, static_cast<std::uint32_t>(text.size()));
  return out + text;
}

bool ImportAnswer::Add(const char* data, std::size_t size) {
  bytes_.insert(bytes_.end(), data, data + size);
  // Until the header is complete only maxBytes_ limits the size; a refused header expects 0, so
  // Add then returns false.
  const auto expected = Expected();
  if (expected && *expected > bytes_.capacity()) bytes_.reserve(*expected);
  return bytes_.size() <= expected.value_or(maxBytes_);
}

bool ImportAnswer::Read(const std::string& path, Scene& scene, std::string& error) const {
  const auto expected = Expected();
  // False means an incomplete or malformed answer. A well-formed one returns true even when it
  // reports a failure, which is then in error.
  if (!expected || *expected == 0 || bytes_.size() != *expected) return false;
  if (Kind() == kError) {
    std::string message(bytes_.begin() + kErrorHeader, bytes_.end());
    for (char& c : message)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    error = message.rfind(path + ": ", 0) == 0 ? message : path + ": " + message;
    return true;
  }
  // Filled apart, so that scene stays untouched unless there is something to show.
  Scene loaded;
  loaded.SetUp(UpDirection(At<std::int32_t>(bytes_, 5), At<std::uint8_t>(bytes_, 9) == 1));
  const char* corners = bytes_.data() + kTrianglesHeader;
  for (std::uint64_t i = 0; i < Corners() / 3; ++i) {
    Vertex triangle[3];
    std::memcpy(triangle, corners + i * sizeof triangle, sizeof triangle);
    loaded.AddTriangle(triangle[0], triangle[1], triangle[2]);
  }
  if (loaded.Empty()) {
    error = path + ": the model has no triangles to show";
    return true;
  }
  error.clear();
  scene = std::move(loaded);
  return true;
}

std::uint8_t ImportAnswer::Kind() const {
  return static_cast<std::uint8_t>(bytes_[4]);
}

std::uint64_t ImportAnswer::Corners() const {
  return At<std::uint64_t>(bytes_, kCornersAt);
}

// Nothing while too few bytes have come to tell, 0 for a header that is refused, else the total
// length: an error text of 7 bytes gives 9 + 7 = 16.
std::optional<std::uint64_t> ImportAnswer::Expected() const {
  if (bytes_.size() < 5) return std::nullopt;
  if (At<std::uint32_t>(bytes_, 0) != kMagic) return 0;
  if (Kind() == kError) {
    if (bytes_.size() < kErrorHeader) return std::nullopt;
    const std::uint32_t size = At<std::uint32_t>(bytes_, 5);
    if (size > kMaxMessage) return 0;
    return kErrorHeader + size;
  }
  if (Kind() != kTriangles) return 0;
  if (bytes_.size() < kTrianglesHeader) return std::nullopt;
  const std::int32_t up = At<std::int32_t>(bytes_, 5);
  const std::uint8_t negative = At<std::uint8_t>(bytes_, 9);
  const std::uint64_t corners = Corners();
  // Dividing the room left by the vertex size keeps a huge corner count from overflowing the
  // product below, and the check before it keeps the subtraction from wrapping.
  if (up < 0 || up > 2 || negative > 1 || corners == 0 || corners % 3 != 0 ||
      maxBytes_ < kTrianglesHeader || corners > (maxBytes_ - kTrianglesHeader) / sizeof(Vertex))
    return 0;
  return kTrianglesHeader + corners * sizeof(Vertex);
}

}  // namespace nuvhost::render
