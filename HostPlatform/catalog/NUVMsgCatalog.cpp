/*
 * Builds a message from a catalogue text, or from the caller's default when the lookup finds none,
 * and fills in the numbered parameters. The default goes through the same substitution, so it can
 * use the same markers.
 */
#include "NUVMsgCatalog.h"

#include <string>

#include "HostPlatform/catalog/NUVMsgCatalogHost.h"

namespace {

// Replaces /P<n> by parameter n (from 1) in one pass, so parameters are never re-read.
std::string Substitute(const std::string& text, const NUVUnicodeString* parameters, int count) {
  if (!parameters || count <= 0) return text;
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "/P") == 0 && i + 2 < text.size() && text[i + 2] >= '0' &&
        text[i + 2] <= '9') {
      std::size_t end = i + 2;
      long number = 0;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        // Stops adding digits once the number exceeds `count`, so a long run cannot overflow,
        // while `end` still passes them all. With 3 parameters /P12 reaches 12 and stays in the
        // text as written; with 12 it is parameter 12, not parameter 1 and a 2.
        if (number <= count) number = number * 10 + (text[end] - '0');
        ++end;
      }
      if (number >= 1 && number <= count) {
        out += parameters[number - 1].ConvertToChar().CastToCharPtr();
        i = end;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace

NUVUnicodeString NUVMsgCatalog::BuildMessage(const char* catalogName, const char* key,
                                             const NUVUnicodeString* parameters, int parameterCount,
                                             const NUVUnicodeString& defaultMessage, void*) {
  const auto text = NUVMsgCatalogHost::Lookup(catalogName, key);
  // An entry with an empty text counts as found and wins over the default.
  const std::string found = text ? *text : defaultMessage.ConvertToChar().CastToCharPtr();
  const std::string built = Substitute(found, parameters, parameterCount);
  return NUVUnicodeString(NUVString(built.c_str(), static_cast<int>(built.size())));
}
