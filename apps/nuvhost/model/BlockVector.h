#pragma once

#include <bit>
#include <cstddef>
#include <vector>

#include "model/PageArray.h"

namespace nuvhost::model {

// A growing array of plain values in blocks of fixed size: growing never copies what is there
// (a vector's doubling would hold the old and the new copy at once, up to three times the data),
// and handing the values over to a vector of exactly their number frees each block once it is
// copied, so that the two copies never coexist beyond one block.
template <typename T>
class BlockVector {
 public:
  // Blocks of about a megabyte: few enough mappings for the largest meshes.
  static constexpr std::size_t kShift = std::bit_width((std::size_t{1} << 20) / sizeof(T)) - 1;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;

  void push_back(const T& value) {
    if ((size_ & (kBlock - 1)) == 0) blocks_.emplace_back(kBlock);
    blocks_[size_ >> kShift][size_ & (kBlock - 1)] = value;
    ++size_;
  }
  T& operator[](std::size_t i) { return blocks_[i >> kShift][i & (kBlock - 1)]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kShift][i & (kBlock - 1)]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Appends every value to `to` and leaves this empty.
  void MoveInto(std::vector<T>& to) {
    to.reserve(to.size() + size_);
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::size_t count = b + 1 < blocks_.size() ? kBlock : size_ - b * kBlock;
      to.insert(to.end(), blocks_[b].data(), blocks_[b].data() + count);
      blocks_[b] = PageArray<T>();
    }
    clear();
  }
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  std::vector<PageArray<T>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace nuvhost::model
