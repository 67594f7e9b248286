#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NUVBaseUnknown_WR.h"
#include "NUVSYPEventArgs.h"
#include "NUVSYPMetaClassBuilder.h"
#include "NUVVidCtl.h"

class NUVMetaClass;

// A styled control of this test program, described to the toolkit by its own builder
// (registered in the dictionary at load as "ProbeWidgetSYPMetaClassBuilder"), as a module
// describes its widgets:
//   double Level (announces "Level"), MinLevel 0 and MaxLevel 10 (constants), Locked
//   (read-only), Secret (not published to styles); int Choice and NotChoice (derived, like a
//   sense and its opposite), Flag;
//   events Apply (records the call), Dismiss (asks for the widget's end), Restyle (applies the
//   style "probe.sypstyle" template "Other" from inside the event), Special (takes arguments
//   of a class the toolkit cannot make).
class ProbeWidget : public NUVVidCtl {
 public:
  ProbeWidget();
  ~ProbeWidget() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;

  const char* GetResourceFilename(int index) override;
  void OnStyleBuilt() override;

  void SetLevel(double value);
  void OnApply(NUVBaseUnknown* sender, NUVSYPEventArgs* args);
  void OnDismiss(NUVBaseUnknown* sender, NUVSYPEventArgs* args);
  void OnRestyle(NUVBaseUnknown* sender, NUVSYPEventArgs* args);

  double level = 5;
  int choice = 1;
  int flag = 0;

  // What the widget saw.
  int styleBuilt = 0;
  bool namedObjectsAtStyleBuilt = false;
  struct Call {
    NUVBaseUnknown* sender;
    std::string eventName;
    uint32_t referencesDuringCall;
  };
  std::vector<Call> applyCalls;

  // Called from the destructor with whether a weak reference to the widget was already null.
  static std::function<void(ProbeWidget*, bool weakWasNull)> onDestroyed;
  // Called by OnApply after it recorded the call.
  static std::function<void(ProbeWidget*)> onApply;
  static int alive;

 private:
  NUVBaseUnknown_WR self_;
};

// A ProbeWidget whose meta class claims another class, for target lookups that must fail.
class MisdescribedProbeWidget : public ProbeWidget {
 public:
  NUVMetaClass* GetMetaObject() const override;
};

// An object that is an extension of another (GetImpl gives the other one).
class ProbeExtension : public ProbeWidget {
 public:
  explicit ProbeExtension(NUVBaseUnknown* host) : host_(host) {}
  NUVBaseUnknown* GetImpl(int kind) override { return kind == 0 ? host_ : this; }

 private:
  NUVBaseUnknown* host_;
};

// The factory of the builder, as registered.
NUVSYPMetaClassBuilder* CreateProbeWidgetBuilder();

// Where the probe's style (probe.sypstyle) and catalogue are looked for, before the platform's.
inline std::vector<std::string> ProbeResourceDirectories() {
  return {NUV_TOOLKIT_TEST_RESOURCES, NUV_TEST_RESOURCE_DIR};
}
