#pragma once

#include <string>
#include <vector>

#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "HostPlatform/toolkit/NUVVidCtlImpl.h"
#include "HostPlatform/toolkit/NUVVidFraWindowImpl.h"
#include "HostPlatform/toolkit/NUVVidWidgetImpl.h"
#include "NUVBaseUnknown_WR.h"

class NUVVidCtl;
class NUVVidFraWindow;
class NUVVidWidget;

// The toolkit's process-wide state and the steps that involve several widgets: which widgets
// live, which windows are open, the observers, window closing, and the end of widgets.
class NUVToolkitState {
 public:
  using CloseReason = NUVToolkitAccess::CloseReason;

  static NUVVidWidget::Impl& Of(NUVVidWidget* widget) { return *widget->impl_; }
  static NUVVidCtl::Impl& Of(NUVVidCtl* control) { return *control->impl_; }
  static NUVVidFraWindow::Impl& Of(NUVVidFraWindow* window) { return *window->impl_; }
  static const NUVVidWidget::Impl& Of(const NUVVidWidget* widget) { return *widget->impl_; }
  static const NUVVidCtl::Impl& Of(const NUVVidCtl* control) { return *control->impl_; }
  static const NUVVidFraWindow::Impl& Of(const NUVVidFraWindow* window) { return *window->impl_; }

  static void WidgetCreated(NUVVidWidget* widget);
  static void WidgetGone(NUVVidWidget* widget);
  static bool IsLive(const void* widget);
  static int LiveWidgets();

  // Delayed destruction: posts the end of the widget as idle work.
  static void RequestEnd(NUVVidWidget* widget);
  static int PendingEnds();

  // Marks a toolkit operation under way on the widget for the life of the object, and holds
  // a reference on it meanwhile: a delayed destruction that comes meanwhile waits for it.
  class Busy {
   public:
    explicit Busy(NUVVidWidget* widget);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    NUVBaseUnknown_var keep_;
    NUVVidWidget* widget_;
  };

  // Opening and closing of windows. Close hides an open window and tells the observers;
  // closing by the user (frame, Escape, standard button) also ends the content, and an
  // auto-closing window is taken down.
  static void Open(NUVVidFraWindow* window);
  static void Close(NUVVidFraWindow* window, CloseReason reason);
  static std::vector<NUVVidFraWindow*> OpenWindows();

  // Content of windows: the widget leaves the window it is in (which gives back its
  // reference). An auto-closing window whose content ends is taken down.
  static void LeaveWindow(NUVVidWidget* widget, bool contentEnded);

  static NUVToolkitWindowInfo Describe(const NUVVidFraWindow* window);

  // Observers.
  static int AddObserver(NUVToolkitAccess::Observer observer);
  static void RemoveObserver(int id);
  static void PropertyChanged(NUVVidWidget* widget, const std::string& property);
  static void StyleError(const std::string& message);

 private:
  static void End(const NUVBaseUnknown_WR& weak);
};
