#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/toolkit/NUVSypClassDescription.h"
#include "HostPlatform/toolkit/NUVSypStyleFile.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"

class NUVSYPEventHandler;
class NUVVidCtl;
class NUVVidStyleControl;

// A template of a style file applied to a styled control (the owner): the controls it built,
// their bindings to the owner's published properties and events, and its named objects. The
// style holds one reference on each control it built directly (group boxes hold theirs) and on
// each event handler; it ends with the owner or when another style replaces it.
class NUVSypStyle {
 public:
  using Property = NUVSypClassDescription::Property;

  // A limit of a spin box or a slider: a number, or a property that gives it.
  struct Limit {
    bool set = false;
    bool fromProperty = false;
    double number = 0;
    Property property;
  };

  struct Binding {
    NUVVidStyleControl* control = nullptr;
    int line = 0;
    bool hasProperty = false;
    Property property;
    Limit minimum;
    Limit maximum;
    std::string event;
    NUVSYPEventHandler* handler = nullptr;  // one reference held
  };

  // Builds `templateNode` of `file` for `owner`; null, with `error` set to one line naming
  // the file and the line at fault, when a control cannot be built or bound.
  static std::unique_ptr<NUVSypStyle> Build(NUVVidCtl* owner, const NUVSypStyleFile& file,
                                            const NUVSypStyleNode& templateNode,
                                            std::string& error);
  ~NUVSypStyle();
  NUVSypStyle(const NUVSypStyle&) = delete;
  NUVSypStyle& operator=(const NUVSypStyle&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& TemplateName() const { return templateName_; }
  const std::vector<NUVVidCtl*>& Items() const { return items_; }
  const std::vector<Binding>& Bindings() const { return bindings_; }
  // The control named `name`, or null.
  NUVVidCtl* Find(const std::string& name) const;
  // The binding of `control`, or null.
  const Binding* BindingOf(const NUVVidCtl* control) const;

  // Forgets a control of this style that ends on its own (its delayed destruction), so that
  // nothing here refers to it any more.
  void Forget(const NUVVidCtl* control);

  // Reads `property` (every property when empty) into the controls bound to it, and the
  // limits that properties give.
  void Refresh(const std::string& property);

  // What NUVToolkitAccess::SetProperty and RaiseEvent do. The owner must be alive; the style
  // may end during the call (when the owner is styled again).
  NUVToolkitResult Write(const std::string& property, double value);
  NUVToolkitResult Raise(const std::string& event);

  // Whether the control is visible and so is every control that holds it.
  static bool IsShown(const NUVVidCtl* control);

 private:
  explicit NUVSypStyle(NUVVidCtl* owner) : owner_(owner) {}
  bool BuildControl(const NUVSypStyleNode& node, NUVVidCtl* container,
                    std::vector<NUVVidCtl*>& into, std::string& error);
  bool ReadLimit(const Limit& limit, double& value) const;
  bool ReadValue(const Property& property, double& value) const;
  bool WriteValue(const Property& property, double value) const;

  NUVVidCtl* owner_;
  const NUVSypClassDescription* description_ = nullptr;
  std::string path_;
  std::string templateName_;
  std::vector<NUVVidCtl*> items_;
  std::map<std::string, NUVVidCtl*> named_;
  std::vector<Binding> bindings_;
};
