/*
 * Ties one repository's name and writable flag to its TOML file and its values in memory; the same
 * name is passed on to name the file.
 */
#pragma once

#include <string>

#include "HostPlatform/settings/NUVSettingFile.h"
#include "HostPlatform/settings/NUVSettingValues.h"
#include "NUVSettingRepository.h"

// The state behind a repository, shared with NUVSettingStore.
class NUV_HOST_LOCAL NUVSettingRepository::Impl {
 public:
  Impl(const std::string& repositoryName, std::string directory)
      : name(repositoryName), file(std::move(directory), repositoryName) {}

  std::string name;
  bool writable = false;
  NUVSettingFile file;
  NUVSettingValues values;
};
