#pragma once

#include <optional>
#include <string>
#include <vector>

#include "NUVHostExport.h"

// Where message catalogues come from, for nuvhost and tests; NUVMsgCatalog::BuildMessage reads
// them through Lookup.
//
// A catalogue is one file per language, <directory>/msg/<language>/<catalogue>.msg (format:
// NUVMsgCatalogFile.h). Directories are searched in order: those the host set, else the
// colon-separated list in $NUV_RESOURCE_PATH, else the platform's resource directory
// (NUVPlatformFiles). The
// language is the one the host set, else the first of $LANGUAGE (its first entry), $LC_ALL,
// $LC_MESSAGES and $LANG that is set: its first two letters, "en" for "C", "POSIX" or anything
// unreadable. English is searched after the user's language. Files are parsed once and kept.
class NUV_HOST_API NUVMsgCatalogHost {
 public:
  // An empty list goes back to the environment and the default.
  static void SetResourceDirectories(const std::vector<std::string>& directories);
  static std::vector<std::string> ResourceDirectories();

  // An empty language goes back to the environment.
  static void SetLanguage(const std::string& language);
  static std::string Language();
  // The language a locale value names ("fr_FR.UTF-8" gives "fr"); "en" when it names none.
  static std::string LanguageOf(const char* localeValue);

  // Forgets the parsed files, so that changed files are read again.
  static void ClearCache();

  static std::string FilePath(const std::string& directory, const std::string& language,
                              const std::string& catalogName);

  // The text of `key` in the catalogue, in the language, else in English; nothing when no
  // file has it, or when the catalogue name is not a plain file name.
  static std::optional<std::string> Lookup(const char* catalogName, const char* key);
};
