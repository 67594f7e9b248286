// Style files: the input is parsed as a style file, then written as the turntable widget's
// style in a resource folder of the fuzzer's own, found before the module's resources. A new
// turntable widget styles itself from it ("Default"), as the host's settings panel does, and
// each other template is applied to it in turn; every bound control is then driven as a user
// would drive it: values written, read back, its button pressed.
//
// Whatever the input, a style that cannot be used is refused with one line naming the file,
// what was built agrees with the file, and every widget ends.
// fuzz-links: NUVRbaTurntableComponents
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "HostPlatform/toolkit/NUVSypClassDescription.h"
#include "HostPlatform/toolkit/NUVSypStyleFile.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVBaseUnknown_WR.h"
#include "NUVRbaTurntableWidget.h"
#include "NUVRbaTurntableWidgetSYPIntro.h"
#include "NUVString.h"
#include "TempDir.h"

namespace {

const char* const kStyleFile = "NUVRbaTurntableWidget.sypstyle";
// Templates applied per input beyond the first; each rebuilds every control.
constexpr size_t kMaxTemplates = 8;

std::string resourceFolder;
std::string stylePath;
std::vector<std::string> styleErrors;

// A static library gives only the objects that are referred to: naming the description's
// factory brings in its dictionary entry, which loading the module would have made.
NUVSYPMetaClassBuilder* (*volatile const keepDescription)() =
    &fctCreateNUVRbaTurntableWidgetSYPMetaClassBuilder;

void Require(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "StyleFile: %s %s\n", what, detail.c_str());
  std::abort();
}

// "<path>:<line>: <problem>" on one line; the line is 1 or more.
void RequireReport(const std::string& error, const std::string& path) {
  Require(error.rfind(path + ":", 0) == 0, "a report that does not name the file:", error);
  Require(error.find_first_of("\n\r") == std::string::npos,
          "a report of more than one line:", error);
  const std::string rest = error.substr(path.size() + 1);
  const size_t colon = rest.find(':');
  Require(colon != std::string::npos && colon > 0 &&
              rest.find_first_not_of("0123456789") == colon && rest[0] != '0',
          "a report without the line at fault:", error);
}

void CollectNames(const NUVSypStyleNode& node, std::set<std::string>& names,
                  std::set<std::string>& bound) {
  if (const std::string* name = node.Attribute("name")) names.insert(*name);
  if (const std::string* p = node.Attribute("property")) bound.insert(*p);
  if (const std::string* e = node.Attribute("event")) bound.insert(*e);
  for (const NUVSypStyleNode& child : node.children) CollectNames(child, names, bound);
}

bool Same(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// After a value is entered every bound control shows its property again (constants and
// derived properties need not read back what was entered, but what they show is what they read).
void RequireShown(NUVRbaTurntableWidget* widget) {
  for (const NUVToolkitControlInfo& control : NUVToolkitAccess::Controls(widget)) {
    if (control.property.empty()) continue;
    const NUVToolkitResult read = NUVToolkitAccess::GetProperty(widget, control.property);
    Require(read.ok, "a bound property that does not read:", control.property);
    const bool checkable = control.kind == "RadioButton" || control.kind == "CheckBox";
    const double expected = checkable ? (read.value.number == 1 ? 1 : 0) : read.value.number;
    Require(Same(control.value, expected),
            "a control that shows another value than its property:", control.property);
  }
}

// What the widget shows agrees with the template it was styled with, and driving each bound
// control gives an answer rather than a crash. Presses a button last, which may end the widget.
void Drive(NUVRbaTurntableWidget* widget, const NUVBaseUnknown_WR& alive,
           const NUVSypStyleNode& templateNode) {
  std::set<std::string> names, bound;
  CollectNames(templateNode, names, bound);
  const std::vector<NUVToolkitControlInfo> controls = NUVToolkitAccess::Controls(widget);
  std::set<std::string> properties;
  std::string event;
  for (const NUVToolkitControlInfo& control : controls) {
    if (!control.name.empty()) {
      Require(names.count(control.name) == 1, "a control named unlike the file:", control.name);
      Require(widget->RetrieveSypNamedObject(control.name.c_str()) != nullptr,
              "a named control that cannot be retrieved:", control.name);
    }
    if (!control.property.empty()) {
      Require(bound.count(control.property) == 1,
              "a property the file does not bind:", control.property);
      properties.insert(control.property);
    }
    if (!control.event.empty()) {
      Require(bound.count(control.event) == 1, "an event the file does not bind:", control.event);
      if (event.empty() && control.shown && control.enabled) event = control.event;
    }
    Require(!(control.minimum > control.maximum), "a control with reversed limits:", control.name);
  }
  const double values[] = {0,
                           1,
                           0.5,
                           -1e9,
                           1e12,
                           400,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  for (const std::string& property : properties) {
    for (const double value : values) {
      const NUVToolkitResult written = NUVToolkitAccess::SetProperty(widget, property, value);
      Require(!alive.IsNull(), "a widget that ended as a value was written:", property);
      if (written.ok) {
        RequireShown(widget);
      } else {
        Require(!written.error.empty() && written.error.find('\n') == std::string::npos,
                "a refusal that is not one line:", written.error);
      }
      NUVApplicationHost::RunIdle();
    }
  }
  if (!event.empty()) NUVToolkitAccess::RaiseEvent(widget, event);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Removed at exit.
  static nuvtestsupport::TempDir folder;
  Require(folder.Make("nuvfuzz-style"), "no resource folder:", folder.Error());
  resourceFolder = folder.Path();
  stylePath = resourceFolder + "/" + kStyleFile;
  // The module's catalogues give the labels; its style file is the one this fuzzer writes.
  const std::filesystem::path moduleResources =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "RenderingBase" / "resources";
  Require(std::filesystem::is_directory(moduleResources),
          "the module's resources are not where the source says:", moduleResources.string());
  nuvtest::ResetPlatform();
  NUVMsgCatalogHost::SetResourceDirectories({resourceFolder, moduleResources.string()});
  NUVMsgCatalogHost::SetLanguage("en");
  Require(
      keepDescription != nullptr && NUVSypClassDescription::For("NUVRbaTurntableWidget") != nullptr,
      "the turntable widget's description is not in the dictionary");
  NUVToolkitAccess::AddObserver(
      {nullptr, nullptr, nullptr, [](const std::string& m) { styleErrors.push_back(m); }});
  // Every refused style is also written to standard error; the fuzzer needs none of it.
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Large enough for nesting deeper than any stack allows.
  if (size > (1u << 20)) return 0;
  const std::string content(reinterpret_cast<const char*>(data), size);

  std::string error;
  const auto parsed = NUVSypStyleFile::Parse(stylePath, content, error);
  if (!parsed) {
    RequireReport(error, stylePath);
    return 0;
  }
  std::set<std::string> templateNames;
  for (const NUVSypStyleNode& t : parsed->Templates()) {
    const std::string* name = t.Attribute("name");
    Require(name && !name->empty(), "a template without a name was kept");
    Require(templateNames.insert(*name).second, "a template kept twice:", *name);
  }

  {
    std::ofstream out(stylePath, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  const int widgetsAtStart = NUVToolkitAccess::LiveWidgets();
  styleErrors.clear();
  auto* widget = new NUVRbaTurntableWidget;
  NUVBaseUnknown_WR alive(widget);
  for (const std::string& message : styleErrors) RequireReport(message, stylePath);
  const NUVSypStyleNode* chosen = parsed->FindTemplate("Default");
  Require(chosen ? styleErrors.size() <= 1 : styleErrors.size() == 1,
          "a new widget that did not report why it is not styled");
  if (chosen && styleErrors.empty()) Drive(widget, alive, *chosen);
  NUVApplicationHost::RunIdle();

  size_t applied = 0;
  for (const NUVSypStyleNode& t : parsed->Templates()) {
    if (alive.IsNull() || applied++ == kMaxTemplates) break;
    styleErrors.clear();
    const HRESULT status = widget->SetCustomStyle(kStyleFile, t.Attribute("name")->c_str(), "");
    Require(SUCCEEDED(status) == styleErrors.empty(),
            "a style refused without a report, or "
            "applied with one");
    for (const std::string& message : styleErrors) RequireReport(message, stylePath);
    if (SUCCEEDED(status)) Drive(widget, alive, t);
    NUVApplicationHost::RunIdle();
  }

  if (!alive.IsNull()) widget->Release();
  NUVApplicationHost::RunIdle();
  Require(NUVToolkitAccess::LiveWidgets() == widgetsAtStart, "widgets left alive");
  return 0;
}
