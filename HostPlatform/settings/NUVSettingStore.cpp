/*
 * Holds the settings state of the whole process in one registry: the open repositories by name,
 * the chosen directory, the observers and the hold on saves. Open loads a repository's file into
 * its values the first time a name is asked for and hands out that same object afterwards.
 * HoldSaves copies the values of the open repositories so that ReleaseSaves can put them back, and
 * Forget empties the registry along with any hold.
 */
#include "HostPlatform/settings/NUVSettingStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "HostPlatform/settings/NUVSettingRepositoryImpl.h"

namespace {

struct Registry {
  // The transparent std::less<> lets Open look a name up as a string_view without building a
  // std::string for it.
  std::map<std::string, NUVSettingRepository*, std::less<>> open;
  std::string directory;
  std::function<void(const NUVSettingRepository&, const std::string&)> observer;
  std::function<void(const NUVSettingStore::Report&)> reports;
  bool held = false;
  // What the open repositories held when the hold began.
  std::map<const NUVSettingRepository*, NUVSettingValues> beforeHold;
};

// Never destroyed: repositories outlive every caller, up to the end of the process.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

// The name becomes `<name>.toml`, so refusing dots and slashes keeps that file inside the
// directory. The ranges are spelled out, which makes the answer independent of the locale:
// "audio_2" passes, while "a.b", an empty name and one of 65 characters do not.
bool NUVSettingStore::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// Worked out afresh on each call, the first usable source winning. A variable set to an empty
// string counts as unset, and NUV_SETTINGS_DIR is taken as it stands, even when relative.
std::string NUVSettingStore::Directory() {
  const Registry& registry = TheRegistry();
  if (!registry.directory.empty()) return registry.directory;
  const char* value = std::getenv("NUV_SETTINGS_DIR");
  if (value && *value) return value;
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory rules say.
  value = std::getenv("XDG_CONFIG_HOME");
  if (value && *value == '/') return std::string(value) + "/nuvhost";
  // A relative HOME would put the settings under whatever folder the process started in.
  value = std::getenv("HOME");
  if (!value || *value != '/') {
    // The password database still knows the home of the user when HOME is missing or relative.
    const passwd* user = getpwuid(getuid());
    value = user ? user->pw_dir : nullptr;
  }
  if (!value || !*value) return {};
  return std::string(value) + "/.config/nuvhost";
}

void NUVSettingStore::SetDirectory(const std::string& directory) {
  TheRegistry().directory = directory;
}

std::string NUVSettingStore::FilePath(const NUVSettingRepository& repository) {
  return repository.impl_->file.Path();
}

std::vector<NUVSettingStore::StoredValue> NUVSettingStore::List(
    const NUVSettingRepository& repository, Order order) {
  return repository.impl_->values.List(order);
}

void NUVSettingStore::HoldSaves() {
  Registry& registry = TheRegistry();
  // A second call during a hold must not copy again: the copy would then include what was written
  // since the first call, and a release without keep could no longer undo it.
  if (registry.held) return;
  registry.held = true;
  registry.beforeHold.clear();
  for (const auto& [name, repository] : registry.open)
    registry.beforeHold.emplace(repository, repository->impl_->values);
}

void NUVSettingStore::ReleaseSaves(bool keep) {
  Registry& registry = TheRegistry();
  if (!registry.held) return;
  registry.held = false;
  // The whole NUVSettingValues goes back, so the marks of changed keys return with the content and
  // a key written only during the hold is no longer due to be saved. The const_cast is sound
  // because the pointers came from the registry's non-const ones.
  if (!keep)
    for (auto& [repository, values] : registry.beforeHold)
      const_cast<NUVSettingRepository*>(repository)->impl_->values = std::move(values);
  registry.beforeHold.clear();
}

bool NUVSettingStore::SavesHeld() {
  return TheRegistry().held;
}

void NUVSettingStore::SetSaveObserver(
    std::function<void(const NUVSettingRepository&, const std::string&)> observer) {
  TheRegistry().observer = std::move(observer);
}

void NUVSettingStore::NotifySaved(const NUVSettingRepository& repository,
                                  const std::string& error) {
  const Registry& registry = TheRegistry();
  if (registry.observer) registry.observer(repository, error);
}

void NUVSettingStore::SetReportObserver(std::function<void(const Report&)> observer) {
  TheRegistry().reports = std::move(observer);
}

void NUVSettingStore::Tell(Report::Kind kind, const std::string& message) {
  const Registry& registry = TheRegistry();
  if (registry.reports)
    registry.reports(Report{kind, message});
  else
    std::fprintf(stderr, "%s\n", message.c_str());
}

NUVSettingRepository* NUVSettingStore::Open(const char* name, bool writable) {
  if (!IsValidName(name)) return nullptr;
  Registry& registry = TheRegistry();
  const auto found = registry.open.find(std::string_view(name));
  if (found != registry.open.end()) {
    // One object per name: a read-write request opens the shared object for writing.
    if (writable) found->second->impl_->writable = true;
    return found->second;
  }
  NUVSettingRepository* repository = new NUVSettingRepository(name);
  if (!repository) return nullptr;
  if (!repository->impl_) {
    repository->Release();
    return nullptr;
  }
  repository->impl_->writable = writable;
  // Until emplace succeeds the registry does not know the repository, so a throw from the load or
  // the insertion would leak it without the Release here.
  try {
    repository->impl_->values.Reset(repository->impl_->file.Load());
    registry.open.emplace(name, repository);
  } catch (...) {
    repository->Release();
    throw;
  }
  return repository;
}

void NUVSettingStore::Forget() {
  std::map<std::string, NUVSettingRepository*, std::less<>> open;
  // The map is emptied before the first Release, so the registry never lists an object already
  // released. The copies in beforeHold go too, as their keys point at these objects.
  open.swap(TheRegistry().open);
  TheRegistry().beforeHold.clear();
  TheRegistry().held = false;
  for (auto& entry : open) entry.second->Release();
}
