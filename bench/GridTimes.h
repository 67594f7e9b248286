#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>

// The best time of each format and triangle count of the grid benchmarks, and whether the 4 M
// grid stays within `bound` times the 1 M one's.
class GridTimes {
 public:
  using Key = std::pair<std::string, long>;  // format, triangles

  void Add(const Key& key, double seconds) {
    auto [best, added] = best_.emplace(key, seconds);
    if (!added && seconds < best->second) best->second = seconds;
  }
  double Best(const Key& key) const {
    const auto found = best_.find(key);
    return found != best_.end() ? found->second : 0.0;
  }

  // Prints "<what>: FORMAT, 1 M triangles S s, 4 M S s, 4 M / 1 M R (bound B)" and, to the
  // error stream, a line for a growth above the bound; true when it is within (or unmeasured).
  bool GrowthWithin(const char* what, const std::string& format, double bound) const {
    const auto small = best_.find({format, 1'000'000});
    const auto large = best_.find({format, 4'000'000});
    if (small == best_.end() || large == best_.end()) return true;
    const double growth = large->second / small->second;
    std::printf("%s: %s, 1 M triangles %.3f s, 4 M %.3f s, 4 M / 1 M %.2f (bound %.1f)\n", what,
                format.c_str(), small->second, large->second, growth, bound);
    if (growth <= bound) return true;
    std::fprintf(stderr, "%s: %s, 4 M triangles take %.2f times 1 M, above the bound %.1f\n", what,
                 format.c_str(), growth, bound);
    return false;
  }

 private:
  std::map<Key, double> best_;
};
