#pragma once

#include "NUVHostExport.h"
#include "NUVUnicodeString.h"

// The platform's message catalogues: the user-visible texts of each framework, by catalogue
// name and key, in the user's language.
//
// A host provides: BuildMessage from the catalogue files it installs, the caller's default
// for a missing key or catalogue.
class NUV_HOST_API NUVMsgCatalog {
 public:
  // The text of `key` in the catalogue `catalogName`, in the user's language, else in English;
  // `defaultMessage` when neither has the key. In the text found (or the default), /P1, /P2,
  // ... are replaced by parameters[0], parameters[1], ...; a /P number beyond `parameterCount`
  // stays as it is. `parameters` may be null when `parameterCount` is 0. `reserved` is null.
  static NUVUnicodeString BuildMessage(const char* catalogName, const char* key,
                                       const NUVUnicodeString* parameters, int parameterCount,
                                       const NUVUnicodeString& defaultMessage, void* reserved);
};
