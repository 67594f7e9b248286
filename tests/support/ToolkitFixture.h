#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVBaseUnknown_WR.h"

// A widget the test holds one reference on, given back at the end unless the widget ended
// first (a widget ended by delayed destruction voids every reference: releasing it then would
// reach a destroyed object).
template <class T>
class Held {
 public:
  explicit Held(T* object = nullptr) : object_(object), weak_(object) {}
  ~Held() { Reset(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  void Reset() {
    if (object_ && !weak_.IsNull()) object_->Release();
    object_ = nullptr;
    weak_.Reset();
  }
  // Lets the reference go without giving it back (someone else took it over).
  T* Forget() {
    T* object = object_;
    object_ = nullptr;
    weak_.Reset();
    return object;
  }
  bool Alive() const { return object_ && !weak_.IsNull(); }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }

 private:
  T* object_;
  NUVBaseUnknown_WR weak_;
};

// A fresh platform on the virtual clock, catalogues and styles from `resourceDirectories` (by
// default the module's resources), in English; at the end, idle work runs and no widget that
// the test made may be left.
class ToolkitTest : public ::testing::Test {
 protected:
  explicit ToolkitTest(std::vector<std::string> resourceDirectories = {NUV_TEST_RESOURCE_DIR})
      : resourceDirectories_(std::move(resourceDirectories)) {}

  void SetUp() override {
    nuvtest::ResetPlatform();
    NUVMsgCatalogHost::SetResourceDirectories(resourceDirectories_);
    NUVMsgCatalogHost::SetLanguage("en");
    NUVMsgCatalogHost::ClearCache();
    widgetsAtStart_ = NUVToolkitAccess::LiveWidgets();
  }
  void TearDown() override {
    NUVApplicationHost::RunIdle();
    EXPECT_EQ(NUVToolkitAccess::LiveWidgets(), widgetsAtStart_) << "widgets left alive";
    NUVMsgCatalogHost::SetResourceDirectories({});
    NUVMsgCatalogHost::SetLanguage("");
    NUVMsgCatalogHost::ClearCache();
  }
  static void Idle() { NUVApplicationHost::RunIdle(); }

 private:
  std::vector<std::string> resourceDirectories_;
  int widgetsAtStart_ = 0;
};
