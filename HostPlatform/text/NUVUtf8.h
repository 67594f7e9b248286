#pragma once

#include <string>
#include <string_view>

// UTF-8 conversions of the text types. Malformed input never fails: each byte that does not
// start a well-formed sequence becomes U+FFFD, so every text can be shown.
namespace nuvtext {

std::u32string DecodeUtf8(std::string_view bytes);
// Code points that are surrogates or beyond U+10FFFF are written as U+FFFD.
std::string EncodeUtf8(std::u32string_view text);

}  // namespace nuvtext
