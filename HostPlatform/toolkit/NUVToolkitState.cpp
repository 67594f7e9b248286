#include "HostPlatform/toolkit/NUVToolkitState.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>
#include <utility>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "NUVVidCtl.h"
#include "NUVVidFraDialog.h"
#include "NUVVidFraWindow.h"
#include "NUVVidWidget.h"

namespace {

struct State {
  std::unordered_set<const NUVVidWidget*> live;
  std::vector<NUVVidFraWindow*> open;  // in the order they opened
  std::vector<std::pair<int, NUVToolkitAccess::Observer>> observers;
  int lastObserver = 0;
};

State& TheState() {
  static State* state = new State;
  return *state;
}

// Observers may add or remove observers: each notification goes to the list as it stood.
std::vector<NUVToolkitAccess::Observer> Observers() {
  std::vector<NUVToolkitAccess::Observer> list;
  for (const auto& entry : TheState().observers) list.push_back(entry.second);
  return list;
}

bool ClosedByUser(NUVToolkitAccess::CloseReason reason) {
  return reason == NUVToolkitAccess::CloseReason::Frame ||
         reason == NUVToolkitAccess::CloseReason::Escape ||
         reason == NUVToolkitAccess::CloseReason::StandardButton;
}

}  // namespace

void NUVToolkitState::WidgetCreated(NUVVidWidget* widget) {
  TheState().live.insert(widget);
}

void NUVToolkitState::WidgetGone(NUVVidWidget* widget) {
  TheState().live.erase(widget);
  // Only a release that was not the holder's to make ends a widget that a window still holds;
  // the window must not keep it, and an auto-closing window goes with it.
  NUVVidFraWindow* window = Of(widget).window;
  if (window) {
    Of(widget).window = nullptr;
    Of(window).content = nullptr;
    if (Of(window).autoClose) {
      Close(window, CloseReason::ContentDestroyed);
      RequestEnd(window);
    }
  }
}

bool NUVToolkitState::IsLive(const void* widget) {
  return TheState().live.contains(static_cast<const NUVVidWidget*>(widget));
}

int NUVToolkitState::LiveWidgets() {
  return static_cast<int>(TheState().live.size());
}

void NUVToolkitState::RequestEnd(NUVVidWidget* widget) {
  // A widget in its destructor (count 0) is ending already. A repeated request posts again:
  // the first end to run ends the widget, the others find it gone (and a request whose idle
  // work a reset of the loop dropped is not lost).
  if (widget->GetReferenceCount() == 0) return;
  Of(widget).destructionRequested = true;
  NUVBaseUnknown_WR weak(widget);
  NUVApplicationHost::PostIdle([weak] { End(weak); });
}

int NUVToolkitState::PendingEnds() {
  int pending = 0;
  for (const NUVVidWidget* widget : TheState().live)
    if (widget->impl_->destructionRequested) ++pending;
  return pending;
}

NUVToolkitState::Busy::Busy(NUVVidWidget* widget)
    : keep_(static_cast<NUVBaseUnknown*>(widget)), widget_(widget) {
  ++Of(widget).busy;
}

NUVToolkitState::Busy::~Busy() {
  NUVVidWidget::Impl& impl = Of(widget_);
  if (--impl.busy == 0 && impl.endDeferred) {
    impl.endDeferred = false;
    NUVBaseUnknown_WR weak(widget_);
    NUVApplicationHost::PostIdle([weak] { End(weak); });
  }
}

void NUVToolkitState::End(const NUVBaseUnknown_WR& weak) {
  NUVBaseUnknown_var strong = weak.Lock();
  if (!strong) return;  // its last reference went first
  auto* widget = dynamic_cast<NUVVidWidget*>(strong.Get());
  if (!widget) return;
  // Idle work run from inside an operation on the widget (a nested event loop) must not pull
  // the widget from under it.
  if (Of(widget).busy > 0) {
    Of(widget).endDeferred = true;
    return;
  }
  if (auto* window = dynamic_cast<NUVVidFraWindow*>(widget)) Close(window, CloseReason::Destroyed);
  // The toolkit's own reference goes first, so that the window forgets its content ...
  LeaveWindow(widget, true);
  // ... then every other reference is given up: the widget ends now, whoever holds it. The
  // count reaches zero through the ordinary release, so weak references are null for the
  // whole destructor.
  while (widget->GetReferenceCount() > 1) widget->NUVBaseUnknown::Release();
  strong.Reset();
}

void NUVToolkitState::Open(NUVVidFraWindow* window) {
  NUVVidFraWindow::Impl& impl = Of(window);
  if (impl.open) return;
  impl.open = true;
  TheState().open.push_back(window);
  const NUVToolkitWindowInfo info = Describe(window);
  for (const auto& observer : Observers())
    if (observer.windowOpened) observer.windowOpened(window, info);
}

void NUVToolkitState::Close(NUVVidFraWindow* window, CloseReason reason) {
  NUVVidFraWindow::Impl& impl = Of(window);
  if (!impl.open) return;
  impl.open = false;
  auto& open = TheState().open;
  open.erase(std::remove(open.begin(), open.end(), window), open.end());
  const NUVToolkitWindowInfo info = Describe(window);
  for (const auto& observer : Observers())
    if (observer.windowClosed) observer.windowClosed(window, info, reason);
  if (!ClosedByUser(reason)) return;
  // What the user closes ends its content; an auto-closing window goes after it.
  if (impl.content) impl.content->RequestDelayedDestruction();
  if (impl.autoClose) window->RequestDelayedDestruction();
}

std::vector<NUVVidFraWindow*> NUVToolkitState::OpenWindows() {
  return TheState().open;
}

void NUVToolkitState::LeaveWindow(NUVVidWidget* widget, bool contentEnded) {
  NUVVidWidget::Impl& impl = Of(widget);
  NUVVidFraWindow* window = impl.window;
  if (!window) return;
  impl.window = nullptr;
  Of(window).content = nullptr;
  if (contentEnded && Of(window).autoClose) {
    Close(window, CloseReason::ContentDestroyed);
    window->RequestDelayedDestruction();
  }
  widget->Release();  // the window's reference
}

NUVToolkitWindowInfo NUVToolkitState::Describe(const NUVVidFraWindow* window) {
  const NUVVidFraWindow::Impl& impl = Of(window);
  NUVToolkitWindowInfo info;
  info.name = impl.name;
  info.className = window->IsA();
  info.title = impl.title.ConvertToChar().CastToCharPtr();
  info.contentClass = impl.content ? impl.content->IsA() : "";
  info.visible = impl.open;
  info.autoClose = impl.autoClose != 0;
  info.compact = impl.compact != 0;
  info.resizable = impl.resizable != 0;
  info.movable = impl.movable != 0;
  if (const auto* dialog = dynamic_cast<const NUVVidFraDialog*>(window)) {
    info.isDialog = true;
    info.standardButtons = dialog->GetStandardButtons().GetValue();
    info.escapeButton = dialog->GetEscapeButton();
  }
  return info;
}

int NUVToolkitState::AddObserver(NUVToolkitAccess::Observer observer) {
  State& state = TheState();
  state.observers.emplace_back(++state.lastObserver, std::move(observer));
  return state.lastObserver;
}

void NUVToolkitState::RemoveObserver(int id) {
  auto& observers = TheState().observers;
  observers.erase(std::remove_if(observers.begin(), observers.end(),
                                 [id](const auto& entry) { return entry.first == id; }),
                  observers.end());
}

void NUVToolkitState::PropertyChanged(NUVVidWidget* widget, const std::string& property) {
  for (const auto& observer : Observers())
    if (observer.propertyChanged) observer.propertyChanged(widget, property);
}

void NUVToolkitState::StyleError(const std::string& message) {
  std::cerr << message << "\n";
  for (const auto& observer : Observers())
    if (observer.styleError) observer.styleError(message);
}
