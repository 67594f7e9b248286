#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "model/PageArray.h"

namespace nuvhost::model {

// The ids of distinct keys (corners of a mesh), found by a hash in expected constant time: an
// open table with linear probing, at most half full. It holds only the ids; the caller keeps
// the keys, and says how to compare with one and how to hash one again when the table grows.
class WeldTable {
 public:
  // The id under a key equal to the one sought (`same(id)` tells), else `fresh`, now stored under
  // it. `hashOf(id)` gives a stored key's hash, as `hash` is the sought one's.
  template <typename Same, typename HashOf>
  std::uint32_t FindOrAdd(std::uint64_t hash, std::uint32_t fresh, Same&& same, HashOf&& hashOf) {
    if (slots_.size() == 0) slots_ = PageArray<std::uint32_t>(kFirstSize);
    std::size_t mask = slots_.size() - 1;
    std::size_t at = Mix(hash) & mask;
    for (; slots_[at] != 0; at = (at + 1) & mask) {
      if (same(slots_[at] - 1)) return slots_[at] - 1;
    }
    // Grown before the new key is stored: the caller stores its key once this returns.
    if ((count_ + 1) * 2 > slots_.size()) {
      Grow(hashOf);
      mask = slots_.size() - 1;
      for (at = Mix(hash) & mask; slots_[at] != 0; at = (at + 1) & mask) {
      }
    }
    // Slots hold id + 1, so that the system's zero pages are empty slots.
    slots_[at] = fresh + 1;
    ++count_;
    return fresh;
  }

  // Room for `count` keys before the table grows (it would take the keys' hashes again); only
  // while it is empty.
  void Reserve(std::size_t count) {
    if (count_ != 0) return;
    std::size_t size = kFirstSize;
    while (size < count * 2) size *= 2;
    if (size > slots_.size()) slots_ = PageArray<std::uint32_t>(size);
  }

  std::size_t size() const { return count_; }
  void clear() {
    slots_ = PageArray<std::uint32_t>();
    count_ = 0;
  }

 private:
  static constexpr std::size_t kFirstSize = 1024;

  static std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
  }

  template <typename HashOf>
  void Grow(HashOf&& hashOf) {
    PageArray<std::uint32_t> grown(slots_.size() * 2);
    const std::size_t mask = grown.size() - 1;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const std::uint32_t held = slots_[i];
      if (held == 0) continue;
      std::size_t at = Mix(hashOf(held - 1)) & mask;
      while (grown[at] != 0) at = (at + 1) & mask;
      grown[at] = held;
    }
    slots_ = std::move(grown);
  }

  PageArray<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace nuvhost::model
