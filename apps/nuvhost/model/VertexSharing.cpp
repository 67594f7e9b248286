#include "model/VertexSharing.h"

#include <cstring>

namespace nuvhost::model {

namespace {

static_assert(sizeof(Vertex) ==
                  12 * sizeof(float) + 2 * sizeof(std::int32_t) + 4 * sizeof(std::int16_t),
              "Vertex has padding, which the bitwise hash and comparison below would read");

std::size_t Hash(const Vertex& vertex) {
  std::uint32_t words[sizeof(Vertex) / 4];
  std::memcpy(words, &vertex, sizeof words);
  std::uint64_t hash = 1469598103934665603ull;
  for (std::uint32_t w : words) hash = (hash ^ w) * 1099511628211ull;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// Bitwise, as the hash is: a NaN matches itself and -0 does not match 0.
bool Same(const Vertex& a, const Vertex& b) {
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): floats, no padding (see above)
  return std::memcmp(&a, &b, sizeof(Vertex)) == 0;
}

// The slot of `vertex` in an open-addressed table of list indices + 1 (its size a power of
// two): where an equal one sits, else the empty slot where it belongs.
template <typename At>
std::size_t Find(const std::vector<std::uint32_t>& table, const Vertex& vertex, At at) {
  const std::size_t mask = table.size() - 1;
  std::size_t slot = Hash(vertex) & mask;
  while (table[slot] != 0 && !Same(at(table[slot] - 1), vertex)) slot = (slot + 1) & mask;
  return slot;
}

}  // namespace

VertexSharing::Shares VertexSharing::Of(std::span<const Vertex> vertices) {
  Shares out;
  out.shared.resize(vertices.size());
  std::size_t tableSize = 16;
  while (tableSize < vertices.size() * 2) tableSize *= 2;
  std::vector<std::uint32_t> table(tableSize, 0);  // distinct vertex + 1, 0 for empty
  std::vector<std::uint32_t>& firsts = out.firsts;
  const auto at = [&](std::uint32_t k) -> const Vertex& { return vertices[firsts[k]]; };
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const std::size_t slot = Find(table, vertices[i], at);
    if (table[slot] == 0) {
      table[slot] = static_cast<std::uint32_t>(firsts.size() + 1);
      firsts.push_back(static_cast<std::uint32_t>(i));
    }
    out.shared[i] = table[slot] - 1;
  }
  return out;
}

VertexSharing::VertexSharing(std::vector<Vertex>& into) : list_(into), table_(1024, 0) {}

std::uint32_t VertexSharing::Add(const Vertex& vertex) {
  // At most half full, so that a probe ends soon.
  if ((list_.size() + 1) * 2 > table_.size()) Grow();
  const std::size_t slot =
      Find(table_, vertex, [this](std::uint32_t k) -> const Vertex& { return list_[k]; });
  if (table_[slot] == 0) {
    list_.push_back(vertex);
    table_[slot] = static_cast<std::uint32_t>(list_.size());
  }
  return table_[slot] - 1;
}

void VertexSharing::Grow() {
  std::vector<std::uint32_t>(table_.size() * 2, 0).swap(table_);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t k = 0; k < list_.size(); ++k) {
    std::size_t slot = Hash(list_[k]) & mask;
    while (table_[slot] != 0) slot = (slot + 1) & mask;
    table_[slot] = static_cast<std::uint32_t>(k + 1);
  }
}

}  // namespace nuvhost::model
