#pragma once

#include <toml++/toml.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/settings/NUVSettingStore.h"
#include "NUVStatus.h"

// What a repository holds in memory: the content last read from or written to its file, the
// writes made since, and which keys those writes changed.
class NUVSettingValues {
 public:
  // The content becomes `table`, as it stands in the file; no key counts as changed any more.
  void Reset(toml::table table);

  // A key that is absent, of another kind, holding fewer than `count` values or a value the
  // destination type cannot hold leaves `values` unchanged and answers E_FAIL. An integer reads
  // as a float. When the value that does not fit is the one read from the file (not one written
  // since), `misfit` (if given) says what is wrong with it.
  HRESULT Read(const char* key, float* values, int count, std::string* misfit = nullptr) const;
  HRESULT Read(const char* key, int* values, int count, std::string* misfit = nullptr) const;
  // What is wrong with `node` as `count` floats or integers of `key`, "" when it fits.
  static std::string Misfit(std::string_view key, const toml::node& node, bool floats, int count);
  // Forgets the value of `key` read from the file, as if the file had none.
  void Drop(const char* key);
  // One value is stored as a scalar, more as an array.
  HRESULT Write(const char* key, const float* values, int count);
  HRESULT Write(const char* key, const int* values, int count);

  bool HasChanges() const { return !changed_.empty(); }
  // Puts the changed keys, with their present values, over `onDisk`.
  void ApplyChanges(toml::table& onDisk) const;

  std::vector<NUVSettingStore::StoredValue> List(NUVSettingStore::Order order) const;

  // The double written for `value`: the shortest decimal that reads back as `value`, so that
  // the file stays readable and every float survives a round trip.
  static double StoredDouble(float value);
  // `value` as a float, rounded to nearest; false beyond the range of floats.
  static bool NarrowToFloat(double value, float& narrowed);

 private:
  static bool Floats(const toml::node& node, std::vector<float>& out);
  static bool Ints(const toml::node& node, std::vector<int>& out);
  void Assign(const char* key, toml::array values);

  toml::table content_;
  std::vector<std::string> order_;  // keys of content_ in file order, new keys last
  std::set<std::string, std::less<>> changed_;
};
