#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NUVHostExport.h"
#include "NUVVidFraDialog.h"

class NUVBaseUnknown;
class NUVVidFraWindow;
class NUVVidWidget;

// What a window shows, as the host application reports it.
struct NUV_HOST_API NUVToolkitWindowInfo {
  std::string name;          // the window's name ("TurntablePanel")
  std::string className;     // its class ("NUVVidFraDialog")
  std::string title;         // UTF-8
  std::string contentClass;  // class of the content widget; empty when there is none
  bool isDialog = false;
  bool visible = false;
  bool autoClose = false;
  bool compact = false;
  bool resizable = false;
  bool movable = false;
  unsigned int standardButtons = 0;  // NUVVidFraDialog::StandardButton bits (dialogs)
  int escapeButton = 0;              // NUVVidFraDialog::StandardButton (dialogs)
};

// One control of a styled widget.
struct NUV_HOST_API NUVToolkitControlInfo {
  std::string name;      // its name in the style; empty when it has none
  std::string kind;      // GroupBox, Label, SpinBox, Slider, RadioButton, CheckBox or Button
  std::string property;  // the property it is bound to; empty when none
  std::string event;     // the event it raises; empty when none
  std::string label;     // UTF-8 text it shows
  double value = 0;      // the value it shows (radio buttons and check boxes: 1 checked, 0 not)
  double minimum = 0;    // limits of spin boxes and sliders (-inf and inf when none)
  double maximum = 0;
  bool visible = true;  // its own flag
  bool shown = true;    // visible, and so is every group box that holds it
  bool enabled = true;
  int depth = 0;  // how many group boxes hold it, for drawing them nested
};

// A typed value of a published property.
struct NUV_HOST_API NUVToolkitValue {
  bool isInt = false;
  double number = 0;  // the value; an int property's value is exact here
};

// The outcome of an action of NUVToolkitAccess: `error` is one line for people when `ok` is false.
struct NUV_HOST_API NUVToolkitResult {
  bool ok = false;
  std::string error;
  NUVToolkitValue value;  // GetProperty's answer, or the value a control wrote
  static NUVToolkitResult Ok() {
    NUVToolkitResult r;
    r.ok = true;
    return r;
  }
  static NUVToolkitResult Fail(std::string message) {
    NUVToolkitResult r;
    r.error = std::move(message);
    return r;
  }
};

// The host's side of the widget toolkit, for the host application and tests: the open windows,
// their content, the controls of a styled widget, acting on them as a user would, and observers
// of what happens. Every pointer given to these functions is checked against the live widgets
// before it is used, so a stale pointer gives an error rather than a crash.
class NUV_HOST_API NUVToolkitAccess {
 public:
  enum class CloseReason {
    Frame,             // closed by its frame (the window manager's close button)
    Escape,            // the Escape key activated a closing escape button
    StandardButton,    // a closing standard button was activated
    ContentDestroyed,  // an auto-closing window whose content ended
    Hidden,            // hidden by SetVisibleFlag(0)
    Destroyed,         // ended while it was open
  };
  static const char* ReasonName(CloseReason reason);  // "frame", "escape", ...

  // Observers. The window pointer identifies the window only: a closed window may be in its
  // destruction; the info was taken before.
  struct Observer {
    std::function<void(NUVVidFraWindow*, const NUVToolkitWindowInfo&)> windowOpened;
    std::function<void(NUVVidFraWindow*, const NUVToolkitWindowInfo&, CloseReason)> windowClosed;
    // A property change announced by the widget (DispatchModifyProperty).
    std::function<void(NUVVidWidget*, const std::string& property)> propertyChanged;
    // A style file could not be applied; the same line is written to standard error.
    std::function<void(const std::string& message)> styleError;
  };
  static int AddObserver(Observer observer);  // an id for RemoveObserver
  static void RemoveObserver(int id);

  // Open (shown) windows, in the order they opened, and those of them that are dialogs.
  static std::vector<NUVVidFraWindow*> OpenWindows();
  static std::vector<NUVVidFraDialog*> OpenDialogs();
  static NUVToolkitWindowInfo DescribeWindow(NUVVidFraWindow* window);
  // The window's content widget, or null.
  static NUVVidWidget* GetContent(NUVVidFraWindow* window);

  // Whether `widget` is a live toolkit widget (compares addresses only).
  static bool IsLive(const void* widget);
  static int LiveWidgets();
  // Widgets whose delayed destruction is requested and not yet run.
  static int PendingDestructions();

  // Every control of the widget's style, in the order of the style (a group box before what
  // it holds), and those bound to the property or event `name`.
  static std::vector<NUVToolkitControlInfo> Controls(NUVVidWidget* widget);
  static std::vector<NUVToolkitControlInfo> BoundControls(NUVVidWidget* widget,
                                                          const std::string& name);

  // Acts as the first shown and enabled control bound to `property` would when the user
  // enters `value`: spin boxes and sliders bound the value by their limits (an int property
  // takes the nearest int), radio buttons and check boxes take 0 or 1 (a radio button that
  // becomes checked unchecks the others of its group). Every bound control then shows its
  // property again. The answer's value is what the control wrote.
  static NUVToolkitResult SetProperty(NUVVidWidget* widget, const std::string& property,
                                      double value);
  // The property's value through the widget's description (bound or not).
  static NUVToolkitResult GetProperty(NUVVidWidget* widget, const std::string& property);
  // Raises `event` as its first shown and enabled button would.
  static NUVToolkitResult RaiseEvent(NUVVidWidget* widget, const std::string& event);

  // Closes an open window by its frame (Frame) or by its Escape key (Escape: the dialog's
  // escape button). Closing hides the window and destroys its content widget; an auto-closing
  // window is destroyed too (both at the next idle moment).
  static NUVToolkitResult CloseWindow(NUVVidFraWindow* window, CloseReason how);
  // Activates a standard button that the dialog shows.
  static NUVToolkitResult PressStandardButton(NUVVidFraWindow* window,
                                              NUVVidFraDialog::StandardButton button);

  // A new instance of `className` made by the factory of its description (one reference for
  // the caller), or null.
  static NUVBaseUnknown* CreateInstance(const char* className);
  // Forgets the descriptions read from the dictionary (for tests).
  static void ForgetClassDescriptions();

  // The names of the standard buttons set in `bits`, joined by '|' ("Close|Cancel").
  static std::string StandardButtonNames(unsigned int bits);
};
