/*
 * Tests how a save reaches the disk when a step fails, when other processes save the same
 * repository, and when the file already exists. Faults are armed for one SaveStep before a save
 * and show that a failed save keeps the old file and the pending changes, so a later save can
 * finish the job. The process tests fork the work out to children that share one settings
 * directory and then read the merged result. The remaining tests cover directory creation, file
 * permissions and the save observer.
 */
#include <fcntl.h>

#include "SettingsFixture.h"

namespace {

// The keys of process p: "p<p>_<i>" for its i-th save, "p<p>_count" for how many it made.
std::string ProcessKey(int p, const std::string& suffix) {
  std::string key = "p";
  key += std::to_string(p);
  // The separator keeps keys apart: process 1, save 11 gives "p1_11" and process 11, save 1 gives
  // "p11_1", which would both be "p111" without it.
  key += '_';
  key += suffix;
  return key;
}

using nuvtest::SaveFaultMode;
using nuvtest::SaveStep;

const struct FaultCase {
  const char* name;
  // The step of the save that is made to fail.
  SaveStep step;
  // Once fails a single save and then clears itself; Always keeps failing until the fault is set
  // to Off.
  SaveFaultMode mode;
} faultCases[] = {
    {"LockOnce", SaveStep::Lock, SaveFaultMode::Once},
    {"LockAlways", SaveStep::Lock, SaveFaultMode::Always},
    {"OpenTempOnce", SaveStep::OpenTemp, SaveFaultMode::Once},
    {"OpenTempAlways", SaveStep::OpenTemp, SaveFaultMode::Always},
    {"WriteOnce", SaveStep::Write, SaveFaultMode::Once},
    {"WriteAlways", SaveStep::Write, SaveFaultMode::Always},
    {"SyncOnce", SaveStep::Sync, SaveFaultMode::Once},
    {"SyncAlways", SaveStep::Sync, SaveFaultMode::Always},
    {"RenameOnce", SaveStep::Rename, SaveFaultMode::Once},
    {"RenameAlways", SaveStep::Rename, SaveFaultMode::Always},
    {"SyncDirOnce", SaveStep::SyncDir, SaveFaultMode::Once},
    {"SyncDirAlways", SaveStep::SyncDir, SaveFaultMode::Always},
};

class SaveFault : public SettingsTest, public ::testing::WithParamInterface<FaultCase> {};

// Saves a good file first, then makes a second save fail and compares bytes, directory entries,
// report and memory with the state before. A last save without the fault has to write everything
// that was pending.
TEST_P(SaveFault, LeavesThePreviousFileAndRetriesLater) {
  const FaultCase& c = GetParam();
  NUVSettingRepository* repository = Open();
  ASSERT_EQ(WriteInt(repository, "first", 1), S_OK);
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  const std::optional<std::string> before = Bytes(PathOf());
  ASSERT_TRUE(before.has_value());
  // Taken after the first save, so whatever a normal save leaves in the directory is already
  // counted and only extra files make a difference.
  const std::vector<std::string> entriesBefore = Entries();
  // Counts observer calls with an empty error: error.empty() adds 1 for a good save and 0 for a
  // failed one.
  int saves = 0;
  NUVSettingStore::SetSaveObserver(
      [&saves](const NUVSettingRepository&, const std::string& error) { saves += error.empty(); });

  // One existing key is changed and one is added, so the retry has to carry both kinds of change.
  ASSERT_EQ(WriteInt(repository, "first", 10), S_OK);
  ASSERT_EQ(WriteInt(repository, "second", 2), S_OK);
  nuvtest::SetSaveFault(c.step, c.mode);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  const std::vector<std::string> report = Lines(::testing::internal::GetCapturedStderr());
  // Holds for every step in the table, SyncDir included: a save that reports failure must not
  // leave the new content in place.
  EXPECT_EQ(Bytes(PathOf()), before);
  EXPECT_EQ(Entries(), entriesBefore);  // no temporary left behind
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report[0].find(PathOf()), std::string::npos) << report[0];
  EXPECT_EQ(saves, 0);
  // The writes are still what this process reads.
  EXPECT_EQ(ReadInt(repository, "first"), 10);

  // A Once fault is used up by now and goes straight to the good save. An Always fault has to fail
  // a second time, still without touching the file, and is then switched off.
  if (c.mode == SaveFaultMode::Always) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(repository->SaveRepository(), E_FAIL);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Bytes(PathOf()), before);
    nuvtest::SetSaveFault(c.step, SaveFaultMode::Off);
  }
  // No key is written again before this call, so it succeeds only if the failed saves kept the
  // changes pending.
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(saves, 1);
  repository = Reopen();
  EXPECT_EQ(ReadInt(repository, "first"), 10);
  EXPECT_EQ(ReadInt(repository, "second"), 2);
}

TEST_P(SaveFault, CreatesNoFileWhereThereWasNone) {
  NUVSettingRepository* repository = Open();
  ASSERT_EQ(WriteInt(repository, "only", 1), S_OK);
  nuvtest::SetSaveFault(GetParam().step, GetParam().mode);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Bytes(PathOf()).has_value());
  // Accepts an empty directory as well as one with the lock file, but no temporary and no
  // Test.toml.
  for (const std::string& name : Entries()) EXPECT_EQ(name, "Test.toml.lock");
}

INSTANTIATE_TEST_SUITE_P(Settings, SaveFault, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, FaultOnOneStepSparesTheOthersAndOffClearsIt) {
  NUVSettingRepository* repository = Open();
  WriteInt(repository, "key", 1);
  // Setting Off with no fault armed is harmless: the save that follows succeeds.
  nuvtest::SetSaveFault(SaveStep::Rename, SaveFaultMode::Off);
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  nuvtest::SetSaveFault(SaveStep::Rename, SaveFaultMode::Once);
  // The save needs a changed key, because with nothing changed it writes nothing and would not
  // reach the armed step.
  WriteInt(repository, "key", 2);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(repository->SaveRepository(), E_FAIL);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(repository->SaveRepository(), S_OK);  // once means once
  EXPECT_EQ(ReadInt(Reopen(), "key"), 2);
}

TEST_F(SettingsTest, SaveCreatesTheDirectoryWithItsParents) {
  const std::string nested = dir_ + "/a/b/c";
  nuvtest::SetSettingsDirectory(nested);
  // Reopen comes after the directory change so that the repository is opened under the new path.
  NUVSettingRepository* repository = Reopen();
  EXPECT_EQ(NUVSettingStore::FilePath(*repository), nested + "/Test.toml");
  WriteInt(repository, "key", 5);
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(Bytes(nested + "/Test.toml"), "key = 5\n");
  EXPECT_TRUE(std::filesystem::exists(nested + "/Test.toml.lock"));
}

// Works with four keys: one changed by the parent only, one by both, one by the child only and one
// that the child adds.
TEST_F(SettingsTest, SaveMergesWhatAnotherProcessSavedMeanwhile) {
  NUV_SKIP_WITHOUT_PROCESSES();
  NUVSettingRepository* repository = Open();
  WriteInt(repository, "shared", 1);
  WriteInt(repository, "theirs", 1);
  ASSERT_EQ(repository->SaveRepository(), S_OK);

  // These two changes stay unsaved while the child runs, so the parent's later save meets a file
  // that is newer than what it loaded.
  WriteInt(repository, "mine", 10);
  WriteInt(repository, "shared", 10);
  // The child's exit code tells which call failed: 1 for a write, 2 for the save, 0 for success.
  const pid_t other = Spawn([] {
    NUVSettingRepository* theirs = NUVSettingRepository::GetRepository("Test", 0, 1, nullptr);
    if (WriteInt(theirs, "theirs", 20) != S_OK || WriteInt(theirs, "shared", 20) != S_OK ||
        WriteInt(theirs, "added", 20) != S_OK)
      return 1;
    return theirs->SaveRepository() == S_OK ? 0 : 2;
  });
  ASSERT_EQ(Wait(other), 0);
  // Only keys changed since the last save override the file. "shared" goes 1, 20, then 10, because
  // the parent changed it again; "theirs" stays 20, because the parent's 1 was saved earlier and
  // is no longer pending.
  ASSERT_EQ(repository->SaveRepository(), S_OK);

  // This process's changes win where both changed a key; nothing else is lost, and memory
  // now holds the merged content.
  const auto expectMerged = [](NUVSettingRepository* view) {
    EXPECT_EQ(ReadInt(view, "mine"), 10);
    EXPECT_EQ(ReadInt(view, "shared"), 10);
    EXPECT_EQ(ReadInt(view, "theirs"), 20);
    EXPECT_EQ(ReadInt(view, "added"), 20);
  };
  expectMerged(repository);
  expectMerged(Reopen());
}

TEST_F(SettingsTest, ConcurrentSaversOfSeveralProcessesLoseNoKey) {
  NUV_SKIP_WITHOUT_PROCESSES();
  constexpr int kProcesses = 4;
  constexpr int kSaves = 25;
  // The children start together, once the parent closes the pipe.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  children.reserve(kProcesses);
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(Spawn([p, &gate] {
      // Each child closes its own copy of the write end. While any copy is open the pipe cannot
      // reach its end, and the child would block on itself.
      close(gate[1]);
      char byte;
      // Nothing is ever sent. The read blocks until the last write end is closed and then returns
      // 0; any other result means the gate failed.
      if (read(gate[0], &byte, 1) != 0) return 3;
      NUVSettingRepository* repository =
          NUVSettingRepository::GetRepository("Shared", 0, 1, nullptr);
      for (int i = 0; i < kSaves; ++i) {
        const std::string key = ProcessKey(p, std::to_string(i));
        // With fewer than 100 saves each value belongs to one process and one save: process 2,
        // save 7 writes 207.
        if (WriteInt(repository, key.c_str(), p * 100 + i) != S_OK) return 1;
        const std::string count = ProcessKey(p, "count");
        // The same key is overwritten by each save, so the final 25 also shows that no older value
        // came back through a merge.
        if (WriteInt(repository, count.c_str(), i + 1) != S_OK) return 1;
        if (repository->SaveRepository() != S_OK) return 2;
      }
      return 0;
    }));
  }
  close(gate[0]);
  // Opens the gate. It has to happen before the waits below, or the children would block in read
  // and the parent in Wait.
  close(gate[1]);
  for (const pid_t child : children) EXPECT_EQ(Wait(child), 0);

  NUVSettingRepository* repository = Reopen("Shared");
  int missing = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kSaves; ++i) {
      const std::string key = ProcessKey(p, std::to_string(i));
      if (ReadInt(repository, key.c_str()) != p * 100 + i) ++missing;
    }
    EXPECT_EQ(ReadInt(repository, (ProcessKey(p, "count")).c_str()), kSaves);
  }
  EXPECT_EQ(missing, 0);
  // 4 processes with 25 numbered keys and one count each make 104 keys, with none lost and none
  // extra.
  EXPECT_EQ(NUVSettingStore::List(*repository).size(), size_t{kProcesses * (kSaves + 1)});
}

TEST_F(SettingsTest, SaveReplacesTheFileAndKeepsItsMode) {
  Put(PathOf(), "key = 1\n");
  // The save puts a new file in place of the old one, so the mode has to be carried over; 0600
  // makes a fall back to wider default permissions visible.
  ASSERT_EQ(chmod(PathOf().c_str(), 0600), 0);
  NUVSettingRepository* repository = Open();
  WriteInt(repository, "key", 2);
  ASSERT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(Bytes(PathOf()), "key = 2\n");
  EXPECT_EQ(std::filesystem::status(PathOf()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // An exact match, so a leftover temporary would fail it. The lock file stays after the save.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Test.toml", "Test.toml.lock"}));
}

TEST_F(SettingsTest, ObserverHearsEachSaveThatWroteTheFile) {
  std::vector<std::string> heard;
  NUVSettingStore::SetSaveObserver(
      [&heard](const NUVSettingRepository& saved, const std::string& error) {
        // Puts name, number of listed keys and error into one string, so a good save of "Test"
        // with two keys is heard as "Test 2".
        heard.push_back(std::string(saved.GetName()) + " " +
                        std::to_string(NUVSettingStore::List(saved).size()) + error);
      });
  NUVSettingRepository* repository = Open();
  EXPECT_EQ(repository->SaveRepository(), S_OK);  // nothing changed: nothing written
  WriteInt(repository, "a", 1);
  WriteInt(repository, "b", 2);
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(heard, (std::vector<std::string>{"Test 2"}));
  // An empty function removes the observer, so the save below writes the file and heard does not
  // grow.
  NUVSettingStore::SetSaveObserver({});
  WriteInt(repository, "a", 3);
  EXPECT_EQ(repository->SaveRepository(), S_OK);
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
