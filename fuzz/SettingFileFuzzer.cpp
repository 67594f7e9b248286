// The settings file reader: parsing a repository's file, keeping what a damaged one still
// holds, reading every key as floats and as integers, and writing back what was read.
//
// Whatever the input, what the reader keeps must be writable, and what is written must read
// back to the same content: a save never turns a readable file into a damaged one.
#include <toml++/toml.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/settings/NUVSettingFile.h"
#include "HostPlatform/settings/NUVSettingValues.h"

namespace {

const std::string kPath = "fuzz.toml";

void Require(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "SettingFile: %s %s\n", what, detail.c_str());
  std::abort();
}

// Equal content, NaN equal to NaN (a NaN is kept as a NaN, its payload is not).
bool Same(const toml::node& a, const toml::node& b) {
  if (a.type() != b.type()) return false;
  if (const auto* x = a.as_floating_point()) {
    const double p = x->get(), q = b.as_floating_point()->get();
    return (std::isnan(p) && std::isnan(q)) ||
           std::bit_cast<uint64_t>(p) == std::bit_cast<uint64_t>(q);
  }
  if (const auto* x = a.as_table()) {
    const toml::table& y = *b.as_table();
    if (x->size() != y.size()) return false;
    for (const auto& [key, node] : *x) {
      const toml::node* other = y.get(key.str());
      if (!other || !Same(node, *other)) return false;
    }
    return true;
  }
  if (const auto* x = a.as_array()) {
    const toml::array& y = *b.as_array();
    if (x->size() != y.size()) return false;
    for (size_t i = 0; i < x->size(); ++i)
      if (!Same(*x->get(i), *y.get(i))) return false;
    return true;
  }
  if (const auto* x = a.as_string()) return x->get() == b.as_string()->get();
  if (const auto* x = a.as_integer()) return x->get() == b.as_integer()->get();
  if (const auto* x = a.as_boolean()) return x->get() == b.as_boolean()->get();
  if (const auto* x = a.as_date()) return x->get() == b.as_date()->get();
  if (const auto* x = a.as_time()) return x->get() == b.as_time()->get();
  if (const auto* x = a.as_date_time()) return x->get() == b.as_date_time()->get();
  return false;
}

void CheckReads(const NUVSettingValues& values) {
  for (const auto order : {NUVSettingStore::Order::File, NUVSettingStore::Order::Name}) {
    for (const NUVSettingStore::StoredValue& stored : values.List(order)) {
      const int count =
          static_cast<int>(stored.isFloat ? stored.floats.size() : stored.ints.size());
      Require(count > 0, "a listed key without values:", stored.key);
      if (stored.isFloat) {
        std::vector<float> read(static_cast<size_t>(count));
        Require(values.Read(stored.key.c_str(), read.data(), count) == S_OK,
                "a listed float key that does not read:", stored.key);
        for (int i = 0; i < count; ++i)
          Require(std::bit_cast<uint32_t>(read[i]) == std::bit_cast<uint32_t>(stored.floats[i]),
                  "a float read unlike its listing:", stored.key);
      } else {
        std::vector<int> read(static_cast<size_t>(count));
        Require(values.Read(stored.key.c_str(), read.data(), count) == S_OK,
                "a listed integer key that does not read:", stored.key);
        Require(read == stored.ints, "integers read unlike their listing:", stored.key);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Large enough for keys nested deeper than any stack allows.
  if (size > (1u << 20)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  toml::table table;
  std::string error;
  if (!NUVSettingFile::Parse(text, kPath, table, error)) {
    Require(error.rfind(kPath + ":", 0) == 0 && error.find('\n') == std::string::npos,
            "a report that is not one line naming the file:", error);
    table = NUVSettingFile::Salvage(text, kPath);
  }

  // Reading: every key answers as floats or as integers, or not at all, and never crashes.
  NUVSettingValues values;
  values.Reset(table);
  CheckReads(values);
  for (const auto& [key, node] : table) {
    float floats[4] = {};
    int ints[4] = {};
    const std::string name(key.str());
    for (int count = 1; count <= 4; ++count) {
      values.Read(name.c_str(), floats, count);
      values.Read(name.c_str(), ints, count);
    }
  }

  // Writing back: what a save writes parses again to the same content.
  const float written[2] = {std::bit_cast<float>(static_cast<uint32_t>(size * 2654435761u)), 0.5f};
  const int writtenInts[2] = {static_cast<int>(size), -1};
  values.Write("FuzzFloat", written, 1 + static_cast<int>(size % 2));
  values.Write("FuzzInt", writtenInts, 1 + static_cast<int>(size % 2));
  toml::table merged = table;
  values.ApplyChanges(merged);
  const std::string bytes = NUVSettingFile::Format(merged);
  toml::table reread;
  Require(NUVSettingFile::Parse(bytes, kPath, reread, error), "a save that does not parse:", error);
  Require(Same(merged, reread), "a save that reads back different:", bytes.substr(0, 200));
  values.Reset(reread);
  float floatBack[2] = {};
  Require(values.Read("FuzzFloat", floatBack, 1) == S_OK &&
              (std::isnan(written[0])
                   ? std::isnan(floatBack[0])
                   : std::bit_cast<uint32_t>(floatBack[0]) == std::bit_cast<uint32_t>(written[0])),
          "a float that does not survive a save");
  CheckReads(values);
  return 0;
}
