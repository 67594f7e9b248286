/*
 * Finds the text for a key by trying catalogue files over languages and directories. Settings and
 * parsed files share one State behind a mutex: the public methods that use it take the lock, and
 * the helpers ending in Locked expect it to be held. Environment variables are read at each call,
 * while files stay cached by path until ClearCache.
 */
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "HostPlatform/catalog/NUVMsgCatalogFile.h"
#include "HostPlatform/runtime/NUVPlatformFiles.h"

namespace {

struct State {
  // Not recursive: a helper that runs under the lock must not call a method that takes it.
  // LanguageOf takes none, so LanguageLocked can use it.
  std::mutex mutex;
  std::vector<std::string> directories;
  std::string language;
  std::map<std::string, std::optional<NUVMsgCatalogFile>> files;  // by path; absent files too
};

State& TheState() {
  static State* state = new State;
  return *state;
}

// Catalogue names become file names: no separators, no leading dot, nothing else odd.
bool IsPlainName(const char* name) {
  // Refusing a leading dot rules out "." and ".."; a slash is not in the set below, so the name
  // stays a single path component.
  if (!name || !*name || *name == '.') return false;
  for (const char* p = name; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::strchr("_-.", *p)) return false;
  return true;
}

std::vector<std::string> SplitPath(const char* list) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = list;; ++p) {
    // The end of the list closes the last part as a colon would. Empty parts are dropped:
    // "/a::/b:" gives "/a" and "/b".
    if (*p == ':' || !*p) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (!*p) break;
    } else {
      part.push_back(*p);
    }
  }
  return parts;
}

std::vector<std::string> DirectoriesLocked(const State& state) {
  if (!state.directories.empty()) return state.directories;
  if (const char* list = std::getenv("NUV_RESOURCE_PATH")) {
    auto parts = SplitPath(list);
    // A variable that is empty or holds only colons counts as not set.
    if (!parts.empty()) return parts;
  }
  return {NUVPlatformFiles::ResourceDirectory()};
}

std::string LanguageLocked(const State& state) {
  if (!state.language.empty()) return state.language;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable with a value decides, even if that value only leads to "en"; later ones
    // are not asked.
    if (!value || !*value) continue;
    if (!std::strcmp(variable, "LANGUAGE")) {
      const std::string first(value, std::strcspn(value, ":"));
      return NUVMsgCatalogHost::LanguageOf(first.c_str());
    }
    return NUVMsgCatalogHost::LanguageOf(value);
  }
  return "en";
}

const NUVMsgCatalogFile* FileLocked(State& state, const std::string& path) {
  auto found = state.files.find(path);
  // A failed load is stored as well, so a missing file is not looked for, nor a problem reported,
  // at every lookup. The pointer returned leads into the map and holds until ClearCache, so it is
  // for use under the lock.
  if (found == state.files.end())
    found = state.files.emplace(path, NUVMsgCatalogFile::Load(path)).first;
  return found->second ? &*found->second : nullptr;
}

}  // namespace

void NUVMsgCatalogHost::SetResourceDirectories(const std::vector<std::string>& directories) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The cache can stay, because its keys are full paths.
  state.directories = directories;
}

std::vector<std::string> NUVMsgCatalogHost::ResourceDirectories() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return DirectoriesLocked(state);
}

void NUVMsgCatalogHost::SetLanguage(const std::string& language) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.language = language.empty() ? std::string() : LanguageOf(language.c_str());
}

std::string NUVMsgCatalogHost::Language() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return LanguageLocked(state);
}

std::string NUVMsgCatalogHost::LanguageOf(const char* localeValue) {
  if (!localeValue) return "en";
  const std::string value = localeValue;
  // Without this test "POSIX" would pass as a language and give "po".
  if (value == "C" || value == "POSIX" || value.rfind("C.", 0) == 0) return "en";
  if (value.size() < 2 || !std::isalpha(static_cast<unsigned char>(value[0])) ||
      !std::isalpha(static_cast<unsigned char>(value[1])))
    return "en";
  std::string language;
  for (int i = 0; i < 2; ++i)
    language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(value[i]))));
  return language;
}

void NUVMsgCatalogHost::ClearCache() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.files.clear();
}

std::string NUVMsgCatalogHost::FilePath(const std::string& directory, const std::string& language,
                                        const std::string& catalogName) {
  return directory + "/msg/" + language + "/" + catalogName + ".msg";
}

std::optional<std::string> NUVMsgCatalogHost::Lookup(const char* catalogName, const char* key) {
  if (!IsPlainName(catalogName) || !key) return std::nullopt;
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  const std::string language = LanguageLocked(state);
  std::vector<std::string> languages{language};
  // English is added only when it is not the language already, which avoids a second pass over the
  // same files.
  if (language != "en") languages.emplace_back("en");
  const auto directories = DirectoriesLocked(state);
  // Language goes before directory: a French text in the last directory wins over an English one
  // in the first. A file without the key does not end the search. The text is copied out while the
  // lock still protects the cache.
  for (const auto& lang : languages)
    for (const auto& directory : directories)
      if (const NUVMsgCatalogFile* file = FileLocked(state, FilePath(directory, lang, catalogName)))
        if (const std::string* text = file->Find(key)) return *text;
  return std::nullopt;
}
