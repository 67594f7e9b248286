#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "NUVHostExport.h"
#include "NUVSettingRepository.h"

namespace nuvtest {
void ForgetRepositories();  // NOLINT(readability-redundant-declaration): for the friend below
}

// The host application's side of the settings: where repositories live, what they hold, and
// word of each save. The open repositories are kept here, one per name.
class NUV_HOST_API NUVSettingStore {
 public:
  // One readable key of a repository: its float values or its integer values.
  struct StoredValue {
    std::string key;
    bool isFloat = false;
    std::vector<float> floats;
    std::vector<int> ints;
  };
  enum class Order { File, Name };

  // The directory repositories opened from now on use: the one set by SetDirectory, else
  // $NUV_SETTINGS_DIR, else $XDG_CONFIG_HOME/nuvhost, else ~/.config/nuvhost. Empty when no
  // home can be found.
  static std::string Directory();
  // Overrides the environment's choice for repositories opened from now on; empty goes back
  // to it. Repositories already open keep their file.
  static void SetDirectory(const std::string& directory);

  // The file of `repository`.
  static std::string FilePath(const NUVSettingRepository& repository);

  // The keys `repository` holds now (saved or not) that read as floats or integers, with their
  // values: in the order of the file (keys written since the last load or save come last, in
  // order of first write) or in name order.
  static std::vector<StoredValue> List(const NUVSettingRepository& repository,
                                       Order order = Order::File);

  // Called after each save that wrote the file, with an empty `error`, and after each save
  // that failed, with its one-line report; an empty function removes the observer.
  static void SetSaveObserver(
      std::function<void(const NUVSettingRepository&, const std::string& error)> observer);

  // What the service tells of a repository's file, one line naming the file. Damage: the file
  // was set aside and what it kept is in use. Failure: a load or a save could not be made, so
  // that the values in use are not those of the file.
  struct Report {
    enum class Kind { Damage, Failure };
    Kind kind;
    std::string message;
  };
  // Receives every report from now on; without an observer each report is a line on standard
  // error.
  static void SetReportObserver(std::function<void(const Report&)> observer);

  // While held, a save writes nothing: the values written stay in memory, marked. For a run
  // whose settings are its own, not to be kept. Release(keep): the hold ends; with keep, the
  // next save writes what was written during the hold; without, the open repositories go back
  // to what they held when the hold began, as if nothing had been written.
  static void HoldSaves();
  static void ReleaseSaves(bool keep);
  static bool SavesHeld();

  // Letters, digits and underscores, 1 to 64 of them: what repository and key names may hold.
  static bool IsValidName(std::string_view name);

 private:
  friend class NUVSettingRepository;
  friend class NUVSettingFile;
  friend void nuvtest::ForgetRepositories();

  static NUVSettingRepository* Open(const char* name, bool writable);
  static void NotifySaved(const NUVSettingRepository& repository, const std::string& error);
  static void Tell(Report::Kind kind, const std::string& message);
  // Destroys every open repository, as a new process would start without them.
  static void Forget();
};
