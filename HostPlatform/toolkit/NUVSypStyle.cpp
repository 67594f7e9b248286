/*
 * Turns a template of a style file into live controls and keeps them in step with their owner's
 * properties. Build creates the controls recursively, checks each binding against the owner's
 * class description and loads the first values through Refresh. Write adjusts a value to the
 * control, calls the property's setter and refreshes all bindings; Raise delivers an event to the
 * handler made at build time. Both run owner code that may replace the style, so they keep what
 * they need in locals and compare the owner's current style with their own before using members
 * again.
 */
#include "HostPlatform/toolkit/NUVSypStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <sstream>

#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/toolkit/NUVToolkitState.h"
#include "HostPlatform/toolkit/NUVVidStyleControl.h"
#include "NUVBoxingOfdouble.h"
#include "NUVMetaClass.h"
#include "NUVSYPEventArgs.h"
#include "NUVSYPEventHandler.h"
#include "NUVVidCtlGroupBox.h"

namespace {

// Catalogue lists are ended by null; a bound keeps a list without an end from hanging.
constexpr int kMaxCatalogues = 64;

// The text of `key` in the first of the owner's catalogues that has it; the key itself when
// none has, so that a missing text shows.
NUVUnicodeString LabelText(NUVVidCtl* owner, const std::string& key) {
  // The owner's catalogues are asked in index order, so an earlier one overrides the texts of a
  // later one.
  for (int i = 0; i < kMaxCatalogues; ++i) {
    const char* catalogue = owner->GetResourceFilename(i);
    if (!catalogue) break;
    if (auto text = NUVMsgCatalogHost::Lookup(catalogue, key.c_str()))
      return NUVUnicodeString(text->c_str());
  }
  return NUVUnicodeString(key.c_str());
}

bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed: "10" is a number, while "10x" is not and BuildControl then
  // looks it up as a property name.
  return !text.empty() && end && *end == '\0';
}

std::string Number(double value) {
  // Default stream precision gives six significant digits, so 1234567 reads 1.23457e+06. This is
  // for messages, not for storing values.
  std::ostringstream out;
  out << value;
  return out.str();
}

bool IsTrue(const std::string* flag) {
  // A missing attribute counts as true, so controls are visible and enabled unless the file says
  // otherwise. Texts other than "true" and "1" count as false.
  return !flag || *flag == "true" || *flag == "1";
}

bool Usable(const NUVVidStyleControl* control) {
  return NUVSypStyle::IsShown(control) && control->GetEnabledFlag();
}

}  // namespace

std::unique_ptr<NUVSypStyle> NUVSypStyle::Build(NUVVidCtl* owner, const NUVSypStyleFile& file,
                                                const NUVSypStyleNode& templateNode,
                                                std::string& error) {
  std::unique_ptr<NUVSypStyle> style(new NUVSypStyle(owner));
  // Null when neither the owner's class nor a base has a description. The template can still be
  // built then, as long as it binds no property or event.
  style->description_ = NUVSypClassDescription::ForObject(owner);
  style->path_ = file.Path();
  if (const std::string* name = templateNode.Attribute("name")) style->templateName_ = *name;
  // On failure the half-built style is destroyed on return, and its destructor releases the
  // controls and handlers made so far.
  for (const NUVSypStyleNode& node : templateNode.children)
    if (!style->BuildControl(node, owner, style->items_, error)) return nullptr;
  style->Refresh("");
  for (const Binding& b : style->bindings_) {
    double low = 0, high = 0;
    // Limits are compared only when both are set and can be read. A min of 10 with a max of 5
    // fails the build; equal limits pass.
    if (b.minimum.set && b.maximum.set && style->ReadLimit(b.minimum, low) &&
        style->ReadLimit(b.maximum, high) && low > high) {
      error = style->path_ + ":" + std::to_string(b.line) + ": the limits of <" +
              NUVVidStyleControl::KindName(b.control->GetKind()) + "> are reversed: min " +
              Number(low) + " is above max " + Number(high);
      return nullptr;
    }
  }
  return style;
}

bool NUVSypStyle::BuildControl(const NUVSypStyleNode& node, NUVVidCtl* container,
                               std::vector<NUVVidCtl*>& into, std::string& error) {
  const std::string at = path_ + ":" + std::to_string(node.line) + ": ";
  // Used in messages only. It can name a base class, when the description found is that of a base.
  const std::string className = description_ ? description_->className : owner_->IsA();
  const std::string* label = node.Attribute("label");

  const std::string* styleName = node.Attribute("name");
  const char* name = styleName ? styleName->c_str() : nullptr;
  NUVVidCtl* control = nullptr;
  NUVVidStyleControl* leaf = nullptr;
  if (node.element == "GroupBox") {
    auto* box = new NUVVidCtlGroupBox(nullptr, name);
    if (box && label) box->SetTitle(LabelText(owner_, *label));
    control = box;
  } else {
    NUVVidStyleControl::Kind kind = NUVVidStyleControl::Kind::Label;
    // The element name is matched against the name of each kind; one that matches none leaves the
    // kind at Label.
    for (auto k : {NUVVidStyleControl::Kind::Label, NUVVidStyleControl::Kind::SpinBox,
                   NUVVidStyleControl::Kind::Slider, NUVVidStyleControl::Kind::RadioButton,
                   NUVVidStyleControl::Kind::CheckBox, NUVVidStyleControl::Kind::Button})
      if (node.element == NUVVidStyleControl::KindName(k)) kind = k;
    leaf = new NUVVidStyleControl(kind, name);
    if (leaf && label) leaf->SetLabel(LabelText(owner_, *label));
    control = leaf;
  }
  if (!control) {
    error = at + "no memory left to build <" + node.element + ">";
    return false;
  }
  // Done before any check that can fail, so that a control refused further down is still released
  // along with the list that holds it.
  into.push_back(control);  // takes the creation reference
  auto& impl = NUVToolkitState::Of(control);
  // For a top-level control the container is the owner itself; for a nested one it is the group
  // box. Write uses it to tell radio groups apart and IsShown to climb.
  impl.container = container;
  impl.styleOwner = owner_;
  control->SetVisibleFlag(IsTrue(node.Attribute("visible")) ? 1 : 0);
  control->SetEnabledFlag(IsTrue(node.Attribute("enabled")) ? 1 : 0);
  // When two controls carry the same name, the later one in the template is the one Find returns.
  if (styleName) named_[*styleName] = control;

  if (const std::string* property = node.Attribute("property")) {
    if (!description_) {
      error = at + "<" + node.element + "> binds the property '" + *property + "', but " +
              className + " publishes nothing (no " + className +
              "SYPMetaClassBuilder in the dictionary)";
      return false;
    }
    const Property* found = description_->FindProperty(*property);
    if (!found || !found->published) {
      error = at + "<" + node.element + "> binds the property '" + *property + "', which " +
              className + " does not publish";
      return false;
    }
    // Checkable controls show and write 0 or 1, so they need an int property. Other kinds accept
    // an int or a double.
    const bool needsInt = leaf->GetKind() == NUVVidStyleControl::Kind::RadioButton ||
                          leaf->GetKind() == NUVVidStyleControl::Kind::CheckBox;
    if (needsInt && !found->isInt) {
      error = at + "<" + node.element + "> needs an int property; '" + *property + "' is a double";
      return false;
    }
    Binding binding;
    binding.control = leaf;
    binding.line = node.line;
    binding.hasProperty = true;
    // Copied rather than pointed to, so the binding does not depend on the description cache.
    binding.property = *found;
    for (const char* which : {"min", "max"}) {
      const std::string* text = node.Attribute(which);
      if (!text) continue;
      // The second letter tells the two apart: 'i' in "min", 'a' in "max".
      Limit& limit = which[1] == 'i' ? binding.minimum : binding.maximum;
      limit.set = true;
      // A number is taken as it stands. Other text names a property of the owner, which is read
      // anew each time the limit is needed.
      if (ParseNumber(*text, limit.number)) continue;
      const Property* source = description_->FindProperty(*text);
      if (!source) {
        // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once, then returns
        error = at + "the " + which + " of <" + node.element + "> names '" + *text + "', which " +
                className + " does not publish";
        return false;
      }
      limit.fromProperty = true;
      limit.property = *source;
    }
    bindings_.push_back(binding);
  }

  // A control with both a property and an event gets two bindings. The property one is added
  // first, so it is the one BindingOf returns.
  if (const std::string* event = node.Attribute("event")) {
    const NUVSypClassDescription::Event* found =
        description_ ? description_->FindEvent(*event) : nullptr;
    if (!found) {
      error = at + "<" + node.element + "> raises the event '" + *event + "', which " + className +
              " does not publish";
      return false;
    }
    // The toolkit makes arguments of the base class only.
    if (found->argumentClass && found->argumentClass != NUVSYPEventArgs::MetaObject()) {
      error = at + "the event '" + *event + "' takes arguments of class " +
              found->argumentClass->GetClassName() + ", which the toolkit cannot make";
      return false;
    }
    Binding binding;
    binding.control = leaf;
    binding.line = node.line;
    binding.event = *event;
    // Made once and reused for each Raise. The reference belongs to the entry in bindings_; copies
    // of a Binding hold the bare pointer and must not release it.
    binding.handler = found->factory(owner_);
    if (!binding.handler) {
      error = at + "the handler of the event '" + *event + "' could not be made for " + className;
      return false;
    }
    bindings_.push_back(binding);
  }

  // Children go into the control's own item list, not into items_, so the style releases only the
  // top-level controls itself.
  for (const NUVSypStyleNode& child : node.children)
    if (!BuildControl(child, control, impl.items, error)) return false;
  return true;
}

namespace {

// The style lets go of what it built: links from the controls back to the owner are cut
// first, since someone may still hold a control.
void CutLinks(NUVVidCtl* control) {
  auto& impl = NUVToolkitState::Of(control);
  impl.styleOwner = nullptr;
  // Nested controls point to the owner too, so the cut goes down through the group boxes.
  for (NUVVidCtl* item : impl.items) CutLinks(item);
}

}  // namespace

NUVSypStyle::~NUVSypStyle() {
  for (Binding& b : bindings_) {
    if (b.handler) b.handler->Release();
    b.handler = nullptr;
  }
  for (NUVVidCtl* item : items_) {
    CutLinks(item);
    // Only top-level controls have the owner as container; nested ones point to their group box.
    // The link must be cut before Release, which may destroy the control.
    NUVToolkitState::Of(item).container = nullptr;
    item->Release();
  }
}

// The control is not released here, since it is already ending; the handlers of its bindings are,
// because those references belong to the style.
void NUVSypStyle::Forget(const NUVVidCtl* control) {
  items_.erase(std::remove(items_.begin(), items_.end(), control), items_.end());
  for (auto it = named_.begin(); it != named_.end();)
    it = it->second == control ? named_.erase(it) : std::next(it);
  for (auto it = bindings_.begin(); it != bindings_.end();) {
    if (it->control != control) {
      ++it;
      continue;
    }
    // The loop goes on after a match, as one control can have both a property and an event
    // binding.
    if (it->handler) it->handler->Release();
    it = bindings_.erase(it);
  }
}

NUVVidCtl* NUVSypStyle::Find(const std::string& name) const {
  const auto found = named_.find(name);
  return found == named_.end() ? nullptr : found->second;
}

const NUVSypStyle::Binding* NUVSypStyle::BindingOf(const NUVVidCtl* control) const {
  for (const Binding& b : bindings_)
    if (b.control == control) return &b;
  return nullptr;
}

bool NUVSypStyle::ReadValue(const Property& property, double& value) const {
  if (property.isInt) {
    if (!property.intGetter) return false;
    value = property.intGetter(owner_);
    return true;
  }
  if (!property.doubleGetter) return false;
  return NUVBoxingOfdouble::Unbox(property.doubleGetter(owner_), value) == 0;
}

// The caller must have checked that the setter exists and that an int value is whole and in range:
// the cast drops fractions, and its result is undefined beyond the int range. False means that the
// box could not be made.
bool NUVSypStyle::WriteValue(const Property& property, double value) const {
  if (property.isInt) {
    property.intSetter(owner_, static_cast<int>(value));
    return true;
  }
  NUVBaseUnknown_var box = NUVBoxingOfdouble::Box(value);
  if (!box) return false;
  property.doubleSetter(owner_, box);
  return true;
}

bool NUVSypStyle::ReadLimit(const Limit& limit, double& value) const {
  if (!limit.set) return false;
  if (!limit.fromProperty) {
    value = limit.number;
    return true;
  }
  return ReadValue(limit.property, value);
}

void NUVSypStyle::Refresh(const std::string& property) {
  for (Binding& b : bindings_) {
    // An empty name selects every property binding. Event bindings have no value to read and are
    // skipped.
    if (!b.hasProperty || (!property.empty() && b.property.name != property)) continue;
    double value = 0;
    if (ReadValue(b.property, value)) {
      const bool checkable = b.control->GetKind() == NUVVidStyleControl::Kind::RadioButton ||
                             b.control->GetKind() == NUVVidStyleControl::Kind::CheckBox;
      // For a checkable control only 1 counts as checked: a property value of 2 shows as 0. If the
      // value cannot be read, the control keeps the one it had.
      b.control->SetValue(checkable ? (value == 1 ? 1 : 0) : value);
    }
    // Infinite bounds mean no limit, and they also stay in place when a limit cannot be read.
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    double limit = 0;
    if (ReadLimit(b.minimum, limit)) low = limit;
    if (ReadLimit(b.maximum, limit)) high = limit;
    b.control->SetLimits(low, high);
  }
}

NUVToolkitResult NUVSypStyle::Write(const std::string& property, double value) {
  const Binding* chosen = nullptr;
  bool bound = false;
  for (const Binding& b : bindings_) {
    if (!b.hasProperty || b.property.name != property || !b.control->HoldsValue()) continue;
    // Records that a binding exists even if its control cannot be used, so that the two failures
    // below get different messages. The first usable control in template order is chosen.
    bound = true;
    if (Usable(b.control)) {
      chosen = &b;
      break;
    }
  }
  if (!bound)
    return NUVToolkitResult::Fail("no control is bound to the property '" + property + "'");
  if (!chosen)
    return NUVToolkitResult::Fail("every control bound to the property '" + property +
                                  "' is hidden or disabled");
  const Binding binding = *chosen;  // the style may end while the value is written
  const auto kind = binding.control->GetKind();
  const char* kindName = NUVVidStyleControl::KindName(kind);
  if (binding.property.readOnly ||
      (binding.property.isInt ? !binding.property.intSetter : !binding.property.doubleSetter))
    return NUVToolkitResult::Fail("the property '" + property + "' is read-only");

  double written = value;
  if (kind == NUVVidStyleControl::Kind::SpinBox || kind == NUVVidStyleControl::Kind::Slider) {
    if (!std::isfinite(value))
      return NUVToolkitResult::Fail(std::string("a ") + kindName + " takes a finite number, not " +
                                    Number(value));
    // Limits may come from properties that have changed since the last refresh, so they are read
    // again before the value is limited.
    Refresh(property);
    // With limits 0 and 10, a value of 12 is written as 10 and -3 as 0.
    written =
        std::fmin(std::fmax(value, binding.control->GetMinimum()), binding.control->GetMaximum());
    if (binding.property.isInt) {
      // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
      // becomes 4. The range test follows, because converting a double beyond the int range is
      // undefined.
      written = std::nearbyint(written);
      if (written < std::numeric_limits<int>::min() || written > std::numeric_limits<int>::max())
        return NUVToolkitResult::Fail("the value " + Number(value) + " is beyond the range of '" +
                                      property + "'");
    }
  } else if (value != 0 && value != 1) {
    // Controls other than spin boxes and sliders are not adjusted: 0.5 is refused instead of
    // rounded. NaN is refused too, as it differs from both.
    return NUVToolkitResult::Fail(std::string("a ") + kindName + " takes 0 or 1, not " +
                                  Number(value));
  }

  // Radio buttons of one group exclude each other: the others that were checked become
  // unchecked, as a user sees them do.
  std::vector<Binding> unchecked;
  if (kind == NUVVidStyleControl::Kind::RadioButton && written == 1) {
    // A group is the set of radio buttons with the same direct container. The checked ones are
    // collected before the write, since the setter or a refresh may change what they show.
    const NUVVidCtl* group = NUVToolkitState::Of(binding.control).container;
    for (const Binding& b : bindings_) {
      if (b.control == binding.control || !b.hasProperty ||
          b.control->GetKind() != NUVVidStyleControl::Kind::RadioButton ||
          NUVToolkitState::Of(b.control).container != group || b.control->GetValue() != 1)
        continue;
      // A button bound to the same property is left out: writing 0 for it would undo the 1 just
      // written.
      if (b.property.name != property) unchecked.push_back(b);
    }
  }

  NUVToolkitState::Busy busy(owner_);
  NUVVidCtl* owner = owner_;
  // The setter may end this style. From here on, self serves for comparing addresses, and members
  // are used only after the owner's current style has proved to be this one.
  const NUVSypStyle* self = this;
  if (!WriteValue(binding.property, written))
    return NUVToolkitResult::Fail("no memory left to write the property '" + property + "'");
  for (const Binding& b : unchecked) {
    // Tested before each write, because each setter called may replace the style.
    if (NUVToolkitState::Of(owner).style.get() != self) break;
    if (!b.property.readOnly &&
        (b.property.isInt ? b.property.intSetter != nullptr : b.property.doubleSetter != nullptr))
      WriteValue(b.property, 0);
  }
  // All bindings are refreshed, not just the one written, since a setter may change other
  // properties or limits as well.
  if (NUVToolkitState::Of(owner).style.get() == self) Refresh("");
  NUVToolkitResult result = NUVToolkitResult::Ok();
  result.value.isInt = binding.property.isInt;
  // Reports the value after limiting and rounding, so a caller that asked for 12 with a maximum of
  // 10 gets 10 back.
  result.value.number = written;
  return result;
}

NUVToolkitResult NUVSypStyle::Raise(const std::string& event) {
  const Binding* chosen = nullptr;
  bool bound = false;
  for (const Binding& b : bindings_) {
    // Property bindings have an empty event name and no handler; the handler test keeps an empty
    // name from matching them.
    if (b.event != event || !b.handler) continue;
    bound = true;
    if (Usable(b.control)) {
      chosen = &b;
      break;
    }
  }
  if (!bound) return NUVToolkitResult::Fail("no button raises the event '" + event + "'");
  if (!chosen)
    return NUVToolkitResult::Fail("every button that raises the event '" + event +
                                  "' is hidden or disabled");
  // The handler may end the style (the owner styled again) or request the owner's end: hold
  // what the delivery uses.
  NUVVidStyleControl* button = chosen->control;
  NUVSYPEventHandler* typed = chosen->handler;
  NUVToolkitState::Busy busy(owner_);
  NUVToolkitState::Busy sender(button);
  // A reference of its own: the style's destructor releases the one in the binding, possibly while
  // Deliver is still running.
  NUVBaseUnknown_var handler(static_cast<NUVBaseUnknown*>(typed));
  NUVVidCtl* owner = owner_;
  const NUVSypStyle* self = this;
  NUVBaseUnknown_var args;
  args.Attach(new NUVSYPEventArgs(NUVUnicodeString(event.c_str())));
  if (!args) return NUVToolkitResult::Fail("no memory left to raise the event '" + event + "'");
  typed->Deliver(button, args);
  // The handler may have changed any property, so all bindings are read again, provided the style
  // is still in place.
  if (NUVToolkitState::Of(owner).style.get() == self) Refresh("");
  return NUVToolkitResult::Ok();
}

bool NUVSypStyle::IsShown(const NUVVidCtl* control) {
  for (const NUVVidCtl* c = control; c; c = NUVToolkitState::Of(c).container) {
    // Climbs from the control to the owner and stops there, so the owner's own visible flag plays
    // no part. A visible slider in a hidden group box is not shown. Once the links are cut, the
    // climb ends at a null container instead.
    if (c == NUVToolkitState::Of(control).styleOwner) return true;
    if (!c->GetVisibleFlag()) return false;
  }
  return true;
}
