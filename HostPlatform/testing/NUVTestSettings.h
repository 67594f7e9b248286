#pragma once

#include <string>

#include "HostPlatform/testing/NUVSettingFault.h"

// Controls of the settings service for tests, benchmarks and the host application.
namespace nuvtest {

// Repositories opened from now on live in `directory`; empty goes back to the environment's
// choice. Repositories already open keep their file.
void SetSettingsDirectory(const std::string& directory);

// Destroys every open repository, as a new process would start without them: pointers from
// GetRepository become invalid and the next GetRepository reads the file again.
void ForgetRepositories();

using SaveStep = NUVSettingFault::Step;
using SaveFaultMode = NUVSettingFault::Mode;

// Makes saves fail at `step`: at the next save only (Once) or at every save from now on
// (Always). Off, with any step, lets saves work again.
void SetSaveFault(SaveStep step, SaveFaultMode mode);

// How long loads and saves wait for a lock another process holds (5 s unless set).
void SetLockWait(std::chrono::milliseconds wait);

}  // namespace nuvtest
