#pragma once

#include <optional>
#include <string>
#include <string_view>

// The number reading and writing behind NUVUnicodeString's conversions. Each answers nothing
// when the format is not supported or the text holds no number that fits.
namespace nuvtext {

std::optional<int> ScanInt(std::u32string_view text, const char* format);
std::optional<double> ScanDouble(std::u32string_view text, const char* format);

std::optional<std::string> FormatInt(int value, const char* format);
std::optional<std::string> FormatDouble(double value, const char* format);

}  // namespace nuvtext
