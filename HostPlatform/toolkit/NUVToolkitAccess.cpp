/*
 * Lets the host inspect and drive the toolkit's windows and styled widgets through pointers that
 * may be out of date. The functions that read or act on a given window or widget first pass it
 * through Usable, and only then look up its state or style. Work on controls goes through StyleOf
 * to the widget's NUVSypStyle, while GetProperty uses the class description and so needs no style.
 * A refusal comes back as an empty or null answer, or as a NUVToolkitResult with a message.
 */
#include "HostPlatform/toolkit/NUVToolkitAccess.h"

#include <utility>

#include "HostPlatform/toolkit/NUVSypClassDescription.h"
#include "HostPlatform/toolkit/NUVSypStyle.h"
#include "HostPlatform/toolkit/NUVToolkitState.h"
#include "HostPlatform/toolkit/NUVVidStyleControl.h"
#include "NUVBoxingOfdouble.h"
#include "NUVVidCtl.h"
#include "NUVVidCtlGroupBox.h"
#include "NUVVidFraWindow.h"
#include "NUVVidWidget.h"

namespace {

// A widget the host may act on: alive and not in its destructor.
bool Usable(const void* widget) {
  // The order matters: IsLive only compares addresses, so it can take a stale pointer, while
  // GetReferenceCount reads the object and must wait until IsLive has agreed.
  return widget && NUVToolkitState::IsLive(widget) &&
         static_cast<const NUVVidWidget*>(widget)->GetReferenceCount() > 0;
}

// Null when the widget is not a control or has no style. The toolkit state keeps ownership, so
// callers must not delete or store the result.
NUVSypStyle* StyleOf(NUVVidWidget* widget) {
  auto* control = dynamic_cast<NUVVidCtl*>(widget);
  return control ? NUVToolkitState::Of(control).style.get() : nullptr;
}

NUVToolkitControlInfo Describe(const NUVSypStyle& style, NUVVidCtl* control) {
  NUVToolkitControlInfo info;
  // GetName may give null, from which a std::string must not be built.
  info.name = control->GetName() ? control->GetName() : "";
  info.visible = control->GetVisibleFlag() != 0;
  info.shown = NUVSypStyle::IsShown(control);
  info.enabled = control->GetEnabledFlag() != 0;
  // A group box has no value or limits, so those fields keep their 0. A control of neither class
  // keeps an empty kind and label.
  if (auto* box = dynamic_cast<NUVVidCtlGroupBox*>(control)) {
    info.kind = "GroupBox";
    // The text is copied into the string within this statement, while the temporary that
    // ConvertToChar returns still exists.
    info.label = box->GetTitle().ConvertToChar().CastToCharPtr();
  } else if (auto* leaf = dynamic_cast<NUVVidStyleControl*>(control)) {
    info.kind = NUVVidStyleControl::KindName(leaf->GetKind());
    info.label = leaf->GetLabel().ConvertToChar().CastToCharPtr();
    info.value = leaf->GetValue();
    info.minimum = leaf->GetMinimum();
    info.maximum = leaf->GetMaximum();
  }
  if (const NUVSypStyle::Binding* b = style.BindingOf(control)) {
    // An event binding without a property leaves info.property empty; BoundControls relies on such
    // empty fields.
    if (b->hasProperty) info.property = b->property.name;
    info.event = b->event;
  }
  return info;
}

// Goes depth first and adds a control before its items: a group box at depth 0 with two labels
// gives the depths 0, 1, 1.
void Walk(const NUVSypStyle& style, NUVVidCtl* control, int depth,
          std::vector<NUVToolkitControlInfo>& out) {
  out.push_back(Describe(style, control));
  // Must come before the recursion, after which back() would be the last item inside this control.
  out.back().depth = depth;
  for (NUVVidCtl* item : NUVToolkitState::Of(control).items) Walk(style, item, depth + 1, out);
}

}  // namespace

const char* NUVToolkitAccess::ReasonName(CloseReason reason) {
  // There is no default case, so a compiler that checks enum switches can point out a new reason
  // without a name. A value outside the enum gives the empty string below.
  switch (reason) {
    case CloseReason::Frame:
      return "frame";
    case CloseReason::Escape:
      return "escape";
    case CloseReason::StandardButton:
      return "button";
    case CloseReason::ContentDestroyed:
      return "content-destroyed";
    case CloseReason::Hidden:
      return "hidden";
    case CloseReason::Destroyed:
      return "destroyed";
  }
  return "";
}

int NUVToolkitAccess::AddObserver(Observer observer) {
  return NUVToolkitState::AddObserver(std::move(observer));
}

void NUVToolkitAccess::RemoveObserver(int id) {
  NUVToolkitState::RemoveObserver(id);
}

std::vector<NUVVidFraWindow*> NUVToolkitAccess::OpenWindows() {
  return NUVToolkitState::OpenWindows();
}

std::vector<NUVVidFraDialog*> NUVToolkitAccess::OpenDialogs() {
  std::vector<NUVVidFraDialog*> dialogs;
  // Filters the open windows by their class, so the dialogs keep the order in which they opened.
  for (NUVVidFraWindow* window : NUVToolkitState::OpenWindows())
    if (auto* dialog = dynamic_cast<NUVVidFraDialog*>(window)) dialogs.push_back(dialog);
  return dialogs;
}

NUVToolkitWindowInfo NUVToolkitAccess::DescribeWindow(NUVVidFraWindow* window) {
  // A stale or null window gives the default info, with empty names and false flags, and no error.
  if (!Usable(window)) return NUVToolkitWindowInfo();
  return NUVToolkitState::Describe(window);
}

NUVVidWidget* NUVToolkitAccess::GetContent(NUVVidFraWindow* window) {
  if (!Usable(window)) return nullptr;
  return window->GetApplicativeWidget();
}

bool NUVToolkitAccess::IsLive(const void* widget) {
  return NUVToolkitState::IsLive(widget);
}

int NUVToolkitAccess::LiveWidgets() {
  return NUVToolkitState::LiveWidgets();
}

int NUVToolkitAccess::PendingDestructions() {
  return NUVToolkitState::PendingEnds();
}

std::vector<NUVToolkitControlInfo> NUVToolkitAccess::Controls(NUVVidWidget* widget) {
  std::vector<NUVToolkitControlInfo> controls;
  // The list is empty for a widget that is gone, for one without a style and for a style without
  // controls; callers cannot tell these apart.
  if (!Usable(widget)) return controls;
  NUVSypStyle* style = StyleOf(widget);
  if (!style) return controls;
  for (NUVVidCtl* item : style->Items()) Walk(*style, item, 0, controls);
  return controls;
}

std::vector<NUVToolkitControlInfo> NUVToolkitAccess::BoundControls(NUVVidWidget* widget,
                                                                   const std::string& name) {
  std::vector<NUVToolkitControlInfo> bound;
  // Unbound controls have an empty property and event, so without the test on `name` an empty name
  // would match them. The entries can be moved out because the list from Controls is a temporary
  // of this loop.
  for (NUVToolkitControlInfo& info : Controls(widget))
    if (!name.empty() && (info.property == name || info.event == name))
      bound.push_back(std::move(info));
  return bound;
}

NUVToolkitResult NUVToolkitAccess::SetProperty(NUVVidWidget* widget, const std::string& property,
                                               double value) {
  if (!Usable(widget)) return NUVToolkitResult::Fail("the widget is gone");
  NUVSypStyle* style = StyleOf(widget);
  if (!style) return NUVToolkitResult::Fail("the widget has no style, so no controls");
  // Choosing the control and limiting the value are left to the style; its result is passed on as
  // it is, errors included.
  return style->Write(property, value);
}

NUVToolkitResult NUVToolkitAccess::GetProperty(NUVVidWidget* widget, const std::string& property) {
  if (!Usable(widget)) return NUVToolkitResult::Fail("the widget is gone");
  // Looks the property up in the description of the widget's class, so it is found even when no
  // control shows it.
  const NUVSypClassDescription* d = NUVSypClassDescription::ForObject(widget);
  if (!d) return NUVToolkitResult::Fail(std::string(widget->IsA()) + " publishes no properties");
  const NUVSypClassDescription::Property* p = d->FindProperty(property);
  if (!p) {
    return NUVToolkitResult::Fail("no property '" + property + "' in " + d->className);
  }
  NUVToolkitResult result = NUVToolkitResult::Ok();
  result.value.isInt = p->isInt;
  // The two kinds have separate getters. The int is widened to double directly, while the double
  // arrives boxed, and a nonzero answer from Unbox means that the box held none.
  if (p->isInt) {
    result.value.number = p->intGetter(widget);
  } else if (NUVBoxingOfdouble::Unbox(p->doubleGetter(widget), result.value.number) != 0) {
    return NUVToolkitResult::Fail("the property '" + property + "' gave no double");
  }
  return result;
}

NUVToolkitResult NUVToolkitAccess::RaiseEvent(NUVVidWidget* widget, const std::string& event) {
  if (!Usable(widget)) return NUVToolkitResult::Fail("the widget is gone");
  NUVSypStyle* style = StyleOf(widget);
  if (!style) return NUVToolkitResult::Fail("the widget has no style, so no buttons");
  return style->Raise(event);
}

namespace {

// Standard buttons that close the dialog when activated.
bool Closes(NUVVidFraDialog::StandardButton button) {
  // Lists the buttons that leave the dialog open, so any other value counts as closing, including
  // a button added later. Expects a single button, not a combination of bits.
  return button != NUVVidFraDialog::NoStandardButton && button != NUVVidFraDialog::Apply &&
         button != NUVVidFraDialog::Help && button != NUVVidFraDialog::Reset;
}

}  // namespace

NUVToolkitResult NUVToolkitAccess::CloseWindow(NUVVidFraWindow* window, CloseReason how) {
  if (!Usable(window)) return NUVToolkitResult::Fail("the window is gone");
  // Refuses a second close, and a window that was never shown. Usable must come first because Of
  // needs a live window.
  if (!NUVToolkitState::Of(window).open) return NUVToolkitResult::Fail("the window is not open");
  switch (how) {
    case CloseReason::Frame:
      NUVToolkitState::Close(window, CloseReason::Frame);
      return NUVToolkitResult::Ok();
    case CloseReason::Escape: {
      auto* dialog = dynamic_cast<NUVVidFraDialog*>(window);
      // Escape needs a dialog with an escape button, and that button must be a closing one: Cancel
      // closes the window here, Apply is refused with a message that names it.
      if (!dialog || dialog->GetEscapeButton() == NUVVidFraDialog::NoStandardButton)
        return NUVToolkitResult::Fail("Escape does nothing in this window");
      if (!Closes(dialog->GetEscapeButton()))
        return NUVToolkitResult::Fail("the escape button " +
                                      StandardButtonNames(dialog->GetEscapeButton()) +
                                      " does not close the dialog");
      NUVToolkitState::Close(window, CloseReason::Escape);
      return NUVToolkitResult::Ok();
    }
    // The other reasons report how a window came to close and cannot be asked for here.
    default:
      return NUVToolkitResult::Fail("a window is closed by its frame or by Escape");
  }
}

NUVToolkitResult NUVToolkitAccess::PressStandardButton(NUVVidFraWindow* window,
                                                       NUVVidFraDialog::StandardButton button) {
  if (!Usable(window)) return NUVToolkitResult::Fail("the window is gone");
  auto* dialog = dynamic_cast<NUVVidFraDialog*>(window);
  // One message covers both a window that is not a dialog and a dialog that is not open.
  if (!dialog || !NUVToolkitState::Of(window).open) return NUVToolkitResult::Fail("no open dialog");
  if (!dialog->GetStandardButtons().Contains(button))
    return NUVToolkitResult::Fail("the dialog shows no " + StandardButtonNames(button) + " button");
  // A button such as Help or Apply leaves the window open, and the answer is still Ok.
  if (Closes(button)) NUVToolkitState::Close(window, CloseReason::StandardButton);
  return NUVToolkitResult::Ok();
}

NUVBaseUnknown* NUVToolkitAccess::CreateInstance(const char* className) {
  const NUVSypClassDescription* d = NUVSypClassDescription::For(className);
  // Null both for a class without a description and for a description without a factory.
  return d && d->factory ? d->factory() : nullptr;
}

void NUVToolkitAccess::ForgetClassDescriptions() {
  NUVSypClassDescription::ForgetAll();
}

std::string NUVToolkitAccess::StandardButtonNames(unsigned int bits) {
  // The order of this table sets the order of the names, whatever the numeric values of the bits
  // are.
  static const std::pair<unsigned int, const char*> kNames[] = {
      {NUVVidFraDialog::Close, "Close"}, {NUVVidFraDialog::OK, "OK"},
      {NUVVidFraDialog::Apply, "Apply"}, {NUVVidFraDialog::Yes, "Yes"},
      {NUVVidFraDialog::No, "No"},       {NUVVidFraDialog::Cancel, "Cancel"},
      {NUVVidFraDialog::Help, "Help"},   {NUVVidFraDialog::Reset, "Reset"},
  };
  std::string names;
  // OK and Cancel together give "OK|Cancel", with the bar added only before the second name. Bits
  // that are not in the table are left out, and 0 gives an empty string.
  for (const auto& [bit, name] : kNames)
    if (bits & bit) {
      if (!names.empty()) names += '|';
      names += name;
    }
  return names;
}
