#pragma once

#include "NUVBaseUnknown.h"

class NUVISysSettingController;

// A named store of typed settings, kept in one file of the settings directory. Reads come from
// memory; SaveRepository writes this process's changes to the file, merged into what other
// processes saved meanwhile.
//
// A host provides: repositories by name whose reads of absent keys leave the destination
// unchanged, and saves that keep other processes' values.
class NUV_HOST_API NUVSettingRepository : public NUVBaseUnknown {
 public:
  // The repository `name` (letters, digits and underscores only), opened on first request and
  // kept for the life of the process; the caller does not release it. `scope` 0 is the user's
  // settings; `accessType` 1 is read-write. Null for an invalid name or another scope.
  static NUVSettingRepository* GetRepository(const char* name, int scope, int accessType,
                                             NUVISysSettingController* controller);

  // Copy `count` values of `key` into `values`. A key that is absent, of the other type or
  // holding fewer values leaves `values` unchanged and answers E_FAIL.
  HRESULT ReadSetting(const char* key, float* values, int count);
  HRESULT ReadSetting(const char* key, int* values, int count);

  // Set `key` to `count` values; `flags` is reserved (0).
  HRESULT WriteSetting(const char* key, const float* values, int count, int flags = 0);
  HRESULT WriteSetting(const char* key, const int* values, int count, int flags = 0);

  // Make the changes persistent. `name` is reserved: null or this repository's name.
  HRESULT SaveRepository(const char* name = nullptr);

  const char* GetName() const;

 private:
  explicit NUVSettingRepository(const char* name);
  ~NUVSettingRepository() override;
  friend class NUVSettingStore;
  class Impl;
  Impl* impl_;
};
