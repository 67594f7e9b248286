/*
 * Turns a frame's pixels into a small palette and one index per pixel. Pixels are first gathered
 * into bins, one for each distinct reduced colour, and from then on the work is done on bins, so
 * its cost follows the number of colours rather than of pixels. Boxes are ranges of the bin array:
 * splitting one sorts its range in place and cuts it in two. The averages of the boxes make the
 * palette, each bin is matched to an entry, and a last pass looks the pixels up by key. The tables
 * are members reused by each call, so one object cannot serve two calls at once.
 */
#include "encode/PaletteQuantiser.h"

#include <algorithm>
#include <limits>

namespace nuvhost::encode {

namespace {

constexpr int kBits = 6;
constexpr int kShift = 8 - kBits;
constexpr std::uint32_t kKeys = 1u << (3 * kBits);

// Red takes the highest bits and blue the lowest: (255, 128, 3) becomes 63, 32, 0 and the key 63 *
// 4096 + 32 * 64 + 0 = 260096.
std::uint32_t KeyOf(const std::uint8_t* pixel) {
  return (static_cast<std::uint32_t>(pixel[0] >> kShift) << (2 * kBits)) |
         (static_cast<std::uint32_t>(pixel[1] >> kShift) << kBits) |
         static_cast<std::uint32_t>(pixel[2] >> kShift);
}

int Channel(std::uint32_t key, int axis) {
  return static_cast<int>((key >> ((2 - axis) * kBits)) & ((1u << kBits) - 1));
}

}  // namespace

// Both tables have an entry for every possible key, so they are indexed without a range check.
PaletteQuantiser::PaletteQuantiser() : slot_(kKeys, 0), lookup_(kKeys, 0) {}

void PaletteQuantiser::Measure(Box& box) const {
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  box.count = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    box.count += bins_[i].count;
    for (int axis = 0; axis < 3; ++axis) {
      const int c = Channel(bins_[i].key, axis);
      lo[axis] = std::min(lo[axis], c);
      hi[axis] = std::max(hi[axis], c);
    }
  }
  box.longestAxis = 0;
  box.longestRange = -1;
  // On equal ranges the earlier axis wins. A single bin gives a range of 0, which marks the box as
  // not splittable.
  for (int axis = 0; axis < 3; ++axis) {
    if (hi[axis] - lo[axis] > box.longestRange) {
      box.longestRange = hi[axis] - lo[axis];
      box.longestAxis = axis;
    }
  }
}

void PaletteQuantiser::Quantise(std::span<const std::uint8_t> rgba, int maxColours,
                                std::vector<std::uint8_t>& palette,
                                std::vector<std::uint8_t>& indices) {
  // The upper limit keeps every palette index within a byte.
  maxColours = std::clamp(maxColours, 2, 256);
  const std::size_t pixels = rgba.size() / 4;

  bins_.clear();
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* pixel = rgba.data() + 4 * p;
    const std::uint32_t key = KeyOf(pixel);
    std::uint32_t& slot = slot_[key];
    if (slot == 0) {
      bins_.push_back({key, 0, {0, 0, 0}});
      // The position is stored plus one, as 0 means that the key has no bin yet.
      slot = static_cast<std::uint32_t>(bins_.size());
    }
    Bin& bin = bins_[slot - 1];
    ++bin.count;
    for (int c = 0; c < 3; ++c) bin.sum[c] += pixel[c];
  }
  // Only the slots used are reset, which leaves the table all zero for the next call without
  // clearing its 262144 entries.
  for (const Bin& bin : bins_) slot_[bin.key] = 0;

  std::vector<Box> boxes;
  if (!bins_.empty()) {
    boxes.push_back({0, bins_.size(), 0, 0, 0});
    Measure(boxes.back());
  }
  // Split the box with the most pixels times extent along its longest axis, at the median
  // pixel, until there are enough boxes or none can be split.
  while (static_cast<int>(boxes.size()) < maxColours) {
    std::size_t best = boxes.size();
    std::uint64_t bestScore = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2 || boxes[b].longestRange <= 0) continue;
      const std::uint64_t score =
          boxes[b].count * static_cast<std::uint64_t>(boxes[b].longestRange);
      if (best == boxes.size() || score > bestScore) {
        best = b;
        bestScore = score;
      }
    }
    if (best == boxes.size()) break;
    Box box = boxes[best];
    const int axis = box.longestAxis;
    std::sort(
        bins_.begin() + static_cast<std::ptrdiff_t>(box.begin),
        bins_.begin() + static_cast<std::ptrdiff_t>(box.end),
        [axis](const Bin& a, const Bin& b) { return Channel(a.key, axis) < Channel(b.key, axis); });
    std::uint64_t seen = 0;
    std::size_t split = box.begin + 1;
    // Stopping one bin short of the end leaves at least one for the upper half, even if the last
    // bin holds most of the pixels.
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
      seen += bins_[i].count;
      split = i + 1;
      if (2 * seen >= box.count) break;
    }
    // Keep bins of one value of the axis together, so the two halves do not overlap.
    while (split < box.end &&
           Channel(bins_[split].key, axis) == Channel(bins_[split - 1].key, axis)) {
      ++split;
    }
    // The run of equal values reached the end, so the cut goes after the lowest value's run
    // instead. With values 1, 2, 2 and counts 1, 1, 5 the split moves from 2 to 3, the end, then
    // back to 1. A range above 0 ensures that this run ends inside the box.
    if (split == box.end) {
      split = box.begin + 1;
      while (split < box.end &&
             Channel(bins_[split].key, axis) == Channel(bins_[box.begin].key, axis)) {
        ++split;
      }
    }
    Box low{box.begin, split, 0, 0, 0}, high{split, box.end, 0, 0, 0};
    Measure(low);
    Measure(high);
    boxes[best] = low;
    boxes.push_back(high);
  }

  // An empty frame still gets one black entry.
  palette.assign(std::max<std::size_t>(boxes.size(), 1) * 3, 0);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    std::uint64_t sum[3] = {0, 0, 0}, count = 0;
    for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
      count += bins_[i].count;
      for (int c = 0; c < 3; ++c) sum[c] += bins_[i].sum[c];
    }
    for (int c = 0; c < 3; ++c) {
      // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4. No box is
      // empty, so count is not 0.
      palette[3 * b + static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  // Each colour of the histogram goes to the nearest palette colour, which is usually, but not
  // always, that of its own box; of colours as near, the first. The palette is searched in order
  // of red outwards from the colour's own, up to a red as far as the nearest found.
  byRed_.clear();
  for (std::size_t e = 0; e < boxes.size(); ++e)
    byRed_.push_back(
        {palette[3 * e], palette[3 * e + 1], palette[3 * e + 2], static_cast<std::uint8_t>(e)});
  std::sort(byRed_.begin(), byRed_.end(), [](const Entry& a, const Entry& b) {
    return a.r != b.r ? a.r < b.r : a.index < b.index;
  });
  const auto count = static_cast<std::ptrdiff_t>(byRed_.size());
  for (const Bin& bin : bins_) {
    int mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<int>(bin.sum[c] / bin.count);
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    const auto consider = [&](const Entry& entry) {
      const int dr = mean[0] - entry.r, dg = mean[1] - entry.g, db = mean[2] - entry.b;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance || (distance == bestDistance && entry.index < best)) {
        bestDistance = distance;
        best = entry.index;
      }
    };
    const auto start = std::lower_bound(byRed_.begin(), byRed_.end(), mean[0],
                                        [](const Entry& e, int red) { return e.r < red; }) -
                       byRed_.begin();
    std::ptrdiff_t up = start, down = start - 1;
    while (up < count || down >= 0) {
      if (up < count) {
        const int dr = byRed_[static_cast<std::size_t>(up)].r - mean[0];
        // Entries further out differ in red by at least as much, so this side is finished. An
        // equal distance goes on, since it may be a tie with a lower index: with a best of 25, a
        // red 5 away is still considered and one 6 away (36) ends the side.
        if (dr * dr > bestDistance) {
          up = count;
        } else {
          consider(byRed_[static_cast<std::size_t>(up)]);
          ++up;
        }
      }
      if (down >= 0) {
        const int dr = mean[0] - byRed_[static_cast<std::size_t>(down)].r;
        if (dr * dr > bestDistance) {
          down = -1;
        } else {
          consider(byRed_[static_cast<std::size_t>(down)]);
          --down;
        }
      }
    }
    // Entries of keys this frame lacks keep old values, which the pass below never reads.
    lookup_[bin.key] = static_cast<std::uint8_t>(best);
  }
  indices.resize(pixels);
  for (std::size_t p = 0; p < pixels; ++p) indices[p] = lookup_[KeyOf(rgba.data() + 4 * p)];
}

}  // namespace nuvhost::encode
