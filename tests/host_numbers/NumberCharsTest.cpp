// The platform's number text against the standard library's, where the library has it: the same
// characters for every value, and the same reading of every text, end and error included.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "HostPlatform/numbers/NUVNumberChars.h"

namespace {

template <class T>
std::string Standard(T value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

template <class T>
std::string Ours(T value) {
  char text[64];
  const auto written = NUVNumberChars::ToChars(text, text + sizeof text, value);
  EXPECT_EQ(written.ec, std::errc());
  return std::string(text, written.ptr);
}

template <class T>
T FromBits(std::uint64_t bits) {
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Values of every exponent (random bit patterns), short decimals, whole numbers of every size
// (which written plain have all their digits), and the edges of both types.
template <class T>
std::vector<T> Table(std::mt19937_64& random, int count) {
  std::vector<T> values = {0,
                           -T(0),
                           std::numeric_limits<T>::min(),
                           std::numeric_limits<T>::denorm_min(),
                           std::numeric_limits<T>::max(),
                           -std::numeric_limits<T>::max(),
                           std::numeric_limits<T>::infinity(),
                           -std::numeric_limits<T>::infinity(),
                           std::numeric_limits<T>::quiet_NaN(),
                           -std::numeric_limits<T>::quiet_NaN(),
                           T(1e21),
                           T(1e22),
                           T(123456789),
                           T(0.0001),
                           T(0.00001)};
  for (int i = 0; i < count; ++i) {
    values.push_back(FromBits<T>(sizeof(T) == 4 ? random() >> 32 : random()));
    values.push_back(static_cast<T>(static_cast<int>(random() % 2000001) - 1000000) / T(1000));
    values.push_back(static_cast<T>(random() >> (random() % 64)));
  }
  return values;
}

template <class T>
void ExpectSameText(int count) {
  std::mt19937_64 random(24);
  int differ = 0;
  for (T value : Table<T>(random, count)) {
    const std::string standard = Standard(value);
    if (Ours(value) != standard && ++differ <= 10)
      ADD_FAILURE() << standard << " written " << Ours(value);
  }
  EXPECT_EQ(differ, 0);
}

TEST(NumberChars, FloatsWrittenAsTheStandardLibraryWritesThem) {
  ExpectSameText<float>(100000);
}

TEST(NumberChars, DoublesWrittenAsTheStandardLibraryWritesThem) {
  ExpectSameText<double>(60000);
}

TEST(NumberChars, TooSmallABufferIsRefused) {
  char text[4];
  EXPECT_EQ(NUVNumberChars::ToChars(text, text + sizeof text, 0.125f).ec,
            std::errc::value_too_large);
  EXPECT_EQ(NUVNumberChars::ToChars(text, text + sizeof text, 0.25).ec, std::errc());
}

template <class T>
void ExpectSameReading(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  T standard = 7, ours = 7;
  const auto s = std::from_chars(first, last, standard);
  const auto o = NUVNumberChars::FromChars(first, last, ours);
  EXPECT_EQ(static_cast<int>(o.ec), static_cast<int>(s.ec)) << text;
  EXPECT_EQ(o.ptr - first, s.ptr - first) << text;
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  Bits standardBits = 0, ourBits = 0;
  std::memcpy(&standardBits, &standard, sizeof standardBits);
  std::memcpy(&ourBits, &ours, sizeof ourBits);
  if (standard == standard)
    EXPECT_EQ(ourBits, standardBits) << text;
  else
    EXPECT_NE(ours, ours) << text;
}

TEST(NumberChars, TextsReadAsTheStandardLibraryReadsThem) {
  const std::vector<std::string> texts = {
      "0", "-0", "1.5E+3", "00012.5e-2x", ".5", "5.", "-.5e3", "1e", "1e+", "1e+x", "12abc",
      // out of range both ways, and what just stays in range
      "1e400", "-1e400", "1e-400", "-1e-400", "3.4e38", "3.5e38", "1e-45", "1e-46", "1e-320",
      "0e999999", "0.000e-99999",
      // the words
      "inf", "-INF", "infinity", "Infinit", "nan", "-nan", "nanx", "nan(abc_1)", "nan(", "nan()",
      // what the general format does not take
      "", ".", "-", "e5", "+1", " 1", "0x10", "--1"};
  for (const std::string& text : texts) {
    ExpectSameReading<float>(text);
    ExpectSameReading<double>(text);
  }
  // Every text written above reads back as the standard library reads it.
  std::mt19937_64 random(7);
  for (double value : Table<double>(random, 20000)) ExpectSameReading<double>(Standard(value));
  for (float value : Table<float>(random, 20000)) ExpectSameReading<float>(Standard(value));
}

}  // namespace
