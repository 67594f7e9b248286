#include <poll.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>

#include "SettingsFixture.h"

namespace {

constexpr int kKeys = 8;

// What the saving child tells the parent, one record per step, each written whole.
struct Progress {
  char step;  // 'B' before a save of `generation`, 'E' once that save answered S_OK
  int32_t generation;
};

// Saves generation after generation, every key holding the generation number, until killed.
// Starts from the generation on disk.
int SaveUntilKilled(int report) {
  NUVSettingRepository* repository = NUVSettingRepository::GetRepository("Crash", 0, 1, nullptr);
  if (!repository) return 1;
  int32_t generation = 0;
  repository->ReadSetting("generation", &generation, 1);
  for (;;) {
    ++generation;
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = "key" + std::to_string(k);
      repository->WriteSetting(key.c_str(), &generation, 1);
    }
    repository->WriteSetting("generation", &generation, 1);
    Progress step{'B', generation};
    if (write(report, &step, sizeof step) != sizeof step) return 2;
    if (repository->SaveRepository() != S_OK) return 3;
    step.step = 'E';
    if (write(report, &step, sizeof step) != sizeof step) return 2;
  }
}

// A saver killed at any moment leaves the last complete set it saved or the one it was
// saving, never a torn file, a damaged copy, or nothing.
TEST_F(SettingsTest, SaverKilledAtRandomMomentsLeavesTheOldOrTheNewSet) {
  NUV_SKIP_WITHOUT_PROCESSES();
  constexpr int kRounds = 200;
  std::mt19937 random(7);
  int32_t confirmed = 0;  // last generation whose save answered S_OK
  int killedInSave = 0;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = Spawn([&channel] {
      close(channel[0]);
      return SaveUntilKilled(channel[1]);
    });
    ASSERT_GT(child, 0);
    close(channel[1]);

    // Let the child finish 0 to 2 saves, then a little more of the next, and kill it there.
    std::vector<Progress> steps;
    const int savesBeforeKill = static_cast<int>(random() % 3);
    const auto finished = [&steps] {
      int count = 0;
      for (const Progress& step : steps) count += step.step == 'E';
      return count;
    };
    bool stalled = false;
    while (!stalled && (finished() < savesBeforeKill || steps.empty())) {
      pollfd readable{channel[0], POLLIN, 0};
      // Not a pause: a bound on a child that stopped making progress.
      if (poll(&readable, 1, 20000) != 1) {
        stalled = true;
        break;
      }
      Progress step{};
      if (read(channel[0], &step, sizeof step) != sizeof step) {
        stalled = true;
        break;
      }
      steps.push_back(step);
    }
    for (uint32_t spin = random() % 200000; spin > 0; --spin) asm volatile("" ::: "memory");
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    Progress step{};
    while (read(channel[0], &step, sizeof step) == sizeof step) steps.push_back(step);
    close(channel[0]);
    ASSERT_FALSE(stalled) << "the saving child stopped: status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself: status " << status;

    for (const Progress& s : steps)
      if (s.step == 'E') confirmed = s.generation;
    const bool inSave = !steps.empty() && steps.back().step == 'B';
    killedInSave += inSave;

    // As the next process finds it: sound, every key of one generation, none lost.
    ::testing::internal::CaptureStderr();
    NUVSettingRepository* repository = Reopen("Crash");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Before the first save there is no file: generation 0 with no key.
    int32_t generation = 0;
    repository->ReadSetting("generation", &generation, 1);
    EXPECT_TRUE(generation == confirmed || (inSave && generation == confirmed + 1))
        << "on disk " << generation << ", last saved " << confirmed;
    for (int k = 0; k < kKeys; ++k) {
      int32_t value = 0;
      const std::string key = "key" + std::to_string(k);
      repository->ReadSetting(key.c_str(), &value, 1);
      EXPECT_EQ(value, generation) << key;
    }
    confirmed = generation;  // the next child goes on from what is on disk
    nuvtest::ForgetRepositories();
  }

  // Nothing but the file, its lock and at most the temporary of the last saver, cut short by a
  // kill: each save removes those of dead processes.
  size_t temporaries = 0;
  for (const std::string& name : Entries()) {
    const bool temporary = name.rfind("Crash.toml.tmp.", 0) == 0;
    temporaries += temporary;
    EXPECT_TRUE(name == "Crash.toml" || name == "Crash.toml.lock" || temporary) << name;
  }
  EXPECT_LE(temporaries, 1u);
  // The test means something only if kills land inside saves.
  EXPECT_GE(killedInSave, kRounds / 10);
  RecordProperty("killed_in_save", killedInSave);
}

}  // namespace
