/*
 * Answers callers' reads, writes and saves from values held in memory. GetRepository hands out the
 * store's shared object; reads and writes then work on its values, and SaveRepository lays the
 * changed keys over the file. A read goes to the file only when a loaded value does not fit the
 * request: the value is set aside there and dropped from memory. Lack of memory ends here as a
 * null pointer or E_OUTOFMEMORY.
 */
#include "NUVSettingRepository.h"

#include <cstring>
#include <new>

#include "HostPlatform/settings/NUVSettingRepositoryImpl.h"
#include "HostPlatform/settings/NUVSettingStore.h"

NUVSettingRepository* NUVSettingRepository::GetRepository(const char* name, int scope,
                                                          int accessType,
                                                          NUVISysSettingController*) {
  // Only scope 0 is served; access type 0 opens for reading and 1 for writing too.
  if (!name || scope != 0 || (accessType != 0 && accessType != 1)) return nullptr;
  try {
    return NUVSettingStore::Open(name, accessType == 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

NUVSettingRepository::NUVSettingRepository(const char* name) : impl_(nullptr) {
  try {
    impl_ = new Impl(name, NUVSettingStore::Directory());
  } catch (const std::bad_alloc&) {
    // Open checks for this null and releases the object, so the other methods use impl_ unchecked.
    impl_ = nullptr;
  }
}

NUVSettingRepository::~NUVSettingRepository() {
  delete impl_;
}

HRESULT NUVSettingRepository::ReadSetting(const char* key, float* values, int count) {
  try {
    std::string misfit;
    const HRESULT status = impl_->values.Read(key, values, count, &misfit);
    if (!misfit.empty()) {
      // Damage that only the reader can tell: set aside once, and the key takes its default.
      impl_->file.SetAsideValue(key, [key, count](const toml::node& node) {
        return NUVSettingValues::Misfit(key, node, true, count);
      });
      // The status stays the failure of the read above: this call fails, and later ones find no
      // key.
      impl_->values.Drop(key);
    }
    return status;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT NUVSettingRepository::ReadSetting(const char* key, int* values, int count) {
  try {
    std::string misfit;
    const HRESULT status = impl_->values.Read(key, values, count, &misfit);
    if (!misfit.empty()) {
      // Damage that only the reader can tell: set aside once, and the key takes its default.
      impl_->file.SetAsideValue(key, [key, count](const toml::node& node) {
        return NUVSettingValues::Misfit(key, node, false, count);
      });
      impl_->values.Drop(key);
    }
    return status;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT NUVSettingRepository::WriteSetting(const char* key, const float* values, int count, int) {
  if (!impl_->writable) return E_FAIL;
  try {
    return impl_->values.Write(key, values, count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT NUVSettingRepository::WriteSetting(const char* key, const int* values, int count, int) {
  if (!impl_->writable) return E_FAIL;
  try {
    return impl_->values.Write(key, values, count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT NUVSettingRepository::SaveRepository(const char* name) {
  if (!impl_->writable) return E_FAIL;
  // A null name saves this repository; another repository's name is refused.
  if (name && impl_->name != name) return E_FAIL;
  // No observer is told here, as no file was written; held changes stay marked for a save after
  // the hold.
  if (!impl_->values.HasChanges() || NUVSettingStore::SavesHeld()) return S_OK;
  try {
    toml::table saved;
    std::string error;
    const bool done = impl_->file.Save(
        [this](toml::table& onDisk) { impl_->values.ApplyChanges(onDisk); }, saved, error);
    // On failure the writes stay in memory, still marked, for the next save to retry.
    if (!done) {
      NUVSettingStore::NotifySaved(*this, error);
      return E_FAIL;
    }
    // Memory takes over the merged file, including keys other processes saved, and the change
    // marks are cleared.
    impl_->values.Reset(std::move(saved));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Outside the try, so an exception from the observer is not taken for a failed save.
  NUVSettingStore::NotifySaved(*this, std::string());
  return S_OK;
}

const char* NUVSettingRepository::GetName() const {
  return impl_->name.c_str();
}
