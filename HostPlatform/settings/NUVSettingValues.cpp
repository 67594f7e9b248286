/*
 * Keeps a repository's settings in memory as a TOML table, together with the order of its keys and
 * the set of keys written since the last Reset. Reads convert nodes to floats or 32-bit integers
 * through Floats and Ints, and writes build an array that Assign stores and marks as changed.
 * ApplyChanges later lays just the marked keys over another table. The content, the order and the
 * marks must change together, which Reset, Assign and Drop see to.
 */
#include "HostPlatform/settings/NUVSettingValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>

#include "HostPlatform/numbers/NUVNumberChars.h"

namespace {

// Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to one with the same bits.
bool SameBits(float a, float b) {
  uint32_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// A setting holds one value or a non-empty array of them; `one` takes each and answers false
// for a value not of its type.
template <typename TakeOne>
bool EachValue(const toml::node& node, const TakeOne& one) {
  // Items go to `one` directly, not back through EachValue, so a nested array such as [[1, 2]] is
  // refused. An empty array is refused as well.
  if (const auto* array = node.as_array()) {
    for (const auto& item : *array)
      if (!one(item)) return false;
    return !array->empty();
  }
  return one(node);
}

}  // namespace

// The table iterates by key name, so the order of the file is rebuilt from the source positions:
// "b = 1" on the first line and "a = 2" on the second give b, a. Clearing the marks makes the new
// content count as unchanged.
void NUVSettingValues::Reset(toml::table table) {
  content_ = std::move(table);
  changed_.clear();
  order_.clear();
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> keys;
  for (const auto& [key, node] : content_) {
    const toml::source_position at = key.source().begin;
    keys.emplace_back(at.line, at.column, std::string(key.str()));
  }
  std::sort(keys.begin(), keys.end());
  for (auto& key : keys) order_.push_back(std::move(std::get<2>(key)));
}

// Casting a double beyond the float range is undefined, so the edge is handled by hand.
// 3.4028235e38 lies just above the largest float but below the midpoint and becomes the largest
// float; 3.5e38 is refused and leaves `narrowed` untouched. A NaN keeps its sign but not its
// payload.
bool NUVSettingValues::NarrowToFloat(double value, float& narrowed) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Values below the midpoint between the largest float and 2^128 round to the largest float.
  constexpr double kRoundsToMax = 0x1p128 - 0x1p103;
  const double magnitude = std::fabs(value);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  if (std::isnan(value)) {
    narrowed = std::signbit(value) ? -kNaN : kNaN;
  } else if (std::isinf(value) || magnitude <= kMax) {
    narrowed = static_cast<float>(value);
  } else if (magnitude < kRoundsToMax) {
    narrowed = value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  } else {
    return false;
  }
  return true;
}

// Widening 0.1f directly gives 0.10000000149011612. Going through decimal text such as "0.1" gives
// the double 0.1 instead, which is kept when it narrows to the very same float. A failed
// conversion falls back to the exact widened value.
double NUVSettingValues::StoredDouble(float value) {
  if (!std::isfinite(value)) return value;
  char text[32];
  const auto written = NUVNumberChars::ToChars(text, text + sizeof text, value);
  double shortest = 0;
  const auto read = NUVNumberChars::FromChars(text, written.ptr, shortest);
  float back = 0;
  // Reading the decimal as a double and then narrowing rounds twice; keep the exact value in
  // the rare case where that lands elsewhere.
  if (written.ec == std::errc() && read.ec == std::errc() && NarrowToFloat(shortest, back) &&
      SameBits(back, value))
    return shortest;
  return value;
}

// Integers beyond 2^24 may lose digits: 16777217 becomes 16777216. On a false answer `out` may
// hold the items before the bad one, so it counts only when the answer is true.
bool NUVSettingValues::Floats(const toml::node& node, std::vector<float>& out) {
  out.clear();
  const auto one = [&out](const toml::node& item) {
    float value = 0;
    if (const auto* integer = item.as_integer()) {
      // A hand-edited "45" for an angle is the number 45, to the nearest float.
      value = static_cast<float>(integer->get());
    } else {
      const auto* number = item.as_floating_point();
      if (!number || !NarrowToFloat(number->get(), value)) return false;
    }
    out.push_back(value);
    return true;
  };
  return EachValue(node, one);
}

// A float is refused even when whole, so 3.0 is no integer here. The range is checked before the
// cast: 2147483647 passes and 2147483648 does not.
bool NUVSettingValues::Ints(const toml::node& node, std::vector<int>& out) {
  out.clear();
  const auto one = [&out](const toml::node& item) {
    const auto* number = item.as_integer();
    if (!number) return false;
    const int64_t value = number->get();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return false;
    out.push_back(static_cast<int>(value));
    return true;
  };
  return EachValue(node, one);
}

// An empty answer means the value fits; more values than `count` still fit. For the key "size",
// two floats wanted and [1.5] stored, the answer is "size holds 1 value, not 2 floats".
std::string NUVSettingValues::Misfit(std::string_view key, const toml::node& node, bool floats,
                                     int count) {
  std::vector<float> asFloats;
  std::vector<int> asInts;
  const bool kindFits = floats ? Floats(node, asFloats) : Ints(node, asInts);
  const size_t found = floats ? asFloats.size() : asInts.size();
  if (kindFits && found >= static_cast<size_t>(count)) return {};
  const std::string wanted = count == 1
                                 ? (floats ? "a float" : "an integer")
                                 : std::to_string(count) + (floats ? " floats" : " integers");
  const auto kindOf = [floats](const toml::node& item) -> std::string {
    switch (item.type()) {
      case toml::node_type::string:
        return "a string";
      case toml::node_type::boolean:
        return "a boolean";
      case toml::node_type::table:
        return "a table";
      case toml::node_type::array:
        return "an array";
      case toml::node_type::date:
        return "a date";
      case toml::node_type::time:
        return "a time";
      case toml::node_type::date_time:
        return "a date and time";
      // When floats are wanted, a lone float comes here only because NarrowToFloat refused it. A
      // lone integer always reads as a float, so it comes here only when integers are wanted and
      // it is out of range.
      case toml::node_type::floating_point:
        return floats ? "a float beyond the range of floats" : "a float";
      case toml::node_type::integer:
        return "an integer beyond 32 bits";
      default:
        return "a value";
    }
  };
  std::string held;
  if (kindFits) {
    held = std::to_string(found) + (found == 1 ? " value" : " values");
  } else if (const auto* array = node.as_array()) {
    held = "an array holding ";
    held += array->empty() ? "nothing" : kindOf(*array->get(0));
    // The first item that does not read as wanted is the one named: [1.5, "x"] read as floats is
    // "an array holding a string".
    for (const auto& item : *array) {
      if (floats ? Floats(item, asFloats) : Ints(item, asInts)) continue;
      held = "an array holding " + kindOf(item);
      break;
    }
  } else {
    held = kindOf(node);
  }
  return std::string(key) + " holds " + held + ", not " + wanted;
}

// A key written since the last Reset stays, because its value is this process's own and no longer
// the one read from the file.
void NUVSettingValues::Drop(const char* key) {
  if (changed_.contains(std::string_view(key))) return;
  content_.erase(key);
  order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
}

// Copies out the first `count` values and leaves `values` untouched on failure. `misfit` is filled
// only when the key exists with an unsuitable value that was not written here; a missing key fails
// without it.
HRESULT NUVSettingValues::Read(const char* key, float* values, int count,
                               std::string* misfit) const {
  if (!key || !values || count <= 0 || !NUVSettingStore::IsValidName(key)) return E_FAIL;
  const toml::node* node = content_.get(key);
  std::vector<float> found;
  if (!node) return E_FAIL;
  if (!Floats(*node, found) || found.size() < static_cast<size_t>(count)) {
    if (misfit && !changed_.contains(std::string_view(key)))
      *misfit = Misfit(key, *node, true, count);
    return E_FAIL;
  }
  std::copy_n(found.begin(), count, values);
  return S_OK;
}

// Stricter than the float overload, since a stored 1.0 is a misfit here while a stored 1 reads as
// a float there.
HRESULT NUVSettingValues::Read(const char* key, int* values, int count, std::string* misfit) const {
  if (!key || !values || count <= 0 || !NUVSettingStore::IsValidName(key)) return E_FAIL;
  const toml::node* node = content_.get(key);
  std::vector<int> found;
  if (!node) return E_FAIL;
  if (!Ints(*node, found) || found.size() < static_cast<size_t>(count)) {
    if (misfit && !changed_.contains(std::string_view(key)))
      *misfit = Misfit(key, *node, false, count);
    return E_FAIL;
  }
  std::copy_n(found.begin(), count, values);
  return S_OK;
}

void NUVSettingValues::Assign(const char* key, toml::array values) {
  // This has to precede the insertion, after which every key would seem present. A rewritten key
  // keeps its place in the order.
  if (!content_.contains(key)) order_.emplace_back(key);
  // A single value is stored bare, as `key = 5` rather than `key = [5]`; EachValue reads both
  // forms alike.
  if (values.size() == 1)
    content_.insert_or_assign(key, *values.get(0));
  else
    content_.insert_or_assign(key, std::move(values));
  changed_.emplace(key);
}

HRESULT NUVSettingValues::Write(const char* key, const float* values, int count) {
  if (!key || !values || count <= 0 || !NUVSettingStore::IsValidName(key)) return E_FAIL;
  toml::array array;
  array.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) array.push_back(StoredDouble(values[i]));
  Assign(key, std::move(array));
  return S_OK;
}

HRESULT NUVSettingValues::Write(const char* key, const int* values, int count) {
  if (!key || !values || count <= 0 || !NUVSettingStore::IsValidName(key)) return E_FAIL;
  toml::array array;
  array.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) array.push_back(static_cast<int64_t>(values[i]));
  Assign(key, std::move(array));
  return S_OK;
}

// Keys without a mark are left alone in `onDisk`, so what another process stored under them
// survives. The marks stay set until Reset, so the changes can be applied again after a save that
// failed.
void NUVSettingValues::ApplyChanges(toml::table& onDisk) const {
  for (const std::string& key : changed_)
    if (const toml::node* node = content_.get(key)) onDisk.insert_or_assign(key, *node);
}

std::vector<NUVSettingStore::StoredValue> NUVSettingValues::List(
    NUVSettingStore::Order order) const {
  std::vector<NUVSettingStore::StoredValue> list;
  const auto add = [&](std::string_view key, const toml::node& node) {
    // Keys that Read would refuse by name, such as "my-key", are not listed; neither are values
    // that read as neither kind, such as strings and tables.
    if (!NUVSettingStore::IsValidName(key)) return;
    NUVSettingStore::StoredValue value;
    value.key = key;
    // Integers are listed as integers, though they also read as floats.
    if (!Ints(node, value.ints)) {
      if (!Floats(node, value.floats)) return;
      value.isFloat = true;
    }
    list.push_back(std::move(value));
  };
  // The table is sorted by key, so walking it gives name order without a sort.
  if (order == NUVSettingStore::Order::Name) {
    for (const auto& [key, node] : content_) add(key.str(), node);
  } else {
    for (const std::string& key : order_)
      if (const toml::node* node = content_.get(key)) add(key, *node);
  }
  return list;
}
