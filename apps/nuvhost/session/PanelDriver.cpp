/*
 * Works the settings panel as a user would, through the toolkit: script words become property
 * changes, events or a close, while observers log panels opening and closing and properties
 * changing. The panel is looked up anew for each step, since a step may close it; the window
 * pointers kept in panels_ serve only to recognise a panel when it closes. ApplySettings takes the
 * same path for the settings of a run, but opens the panel itself through the player component and
 * throws where Run answers with a text.
 */
#include "session/PanelDriver.h"

#include <cstring>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVVidFraDialog.h"
#include "NUVVidWidget.h"
#include "core/CommandLine.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "core/JsonWriter.h"
#include "core/NumberWords.h"
#include "session/Session.h"
#include "session/SessionLog.h"

namespace nuvhost {

namespace {

const char kWidgetClass[] = "NUVRbaTurntableWidget";
const char kUsage[] = "usage: panel set PROPERTY VALUE|get PROPERTY|click EVENT|close";
const char kNoPanel[] = "no settings panel is open";

bool IsPanelWidget(NUVVidWidget* widget) {
  // The exact class name counts: a widget that reports any other name, even that of a derived
  // class, is no panel.
  return widget && std::strcmp(widget->IsA(), kWidgetClass) == 0;
}

NUVVidWidget* PanelWidget() {
  NUVVidFraDialog* panel = PanelDriver::OpenPanel();
  return panel ? NUVToolkitAccess::GetContent(panel) : nullptr;
}

// A property's value in the log: ints exact, doubles as the log writes floats.
void AddValue(JsonWriter& line, const char* key, const NUVToolkitValue& value) {
  // The number is held the same way for both kinds, so the flag alone decides how it is written.
  if (value.isInt)
    line.Int(key, static_cast<int64_t>(value.number));
  else
    line.Float(key, static_cast<float>(value.number));
}

}  // namespace

PanelDriver::PanelDriver(Session& session) : session_(session) {
  NUVToolkitAccess::Observer observer;
  observer.windowOpened = [this](NUVVidFraWindow* window, const NUVToolkitWindowInfo&) {
    Opened(window);
  };
  observer.windowClosed = [this](NUVVidFraWindow* window, const NUVToolkitWindowInfo&,
                                 NUVToolkitAccess::CloseReason reason) {
    Closed(window, NUVToolkitAccess::ReasonName(reason));
  };
  // Logged for whichever widget reports the change, by property name alone; only opening and
  // closing are limited to panels.
  observer.propertyChanged = [this](NUVVidWidget*, const std::string& property) {
    session_.Log().WriteText("changed", property);
  };
  observer_ = NUVToolkitAccess::AddObserver(std::move(observer));
}

PanelDriver::~PanelDriver() {
  // The callbacks hold this object, so they must be gone before it is.
  NUVToolkitAccess::RemoveObserver(observer_);
}

NUVVidFraDialog* PanelDriver::OpenPanel() {
  const std::vector<NUVVidFraDialog*> dialogs = NUVToolkitAccess::OpenDialogs();
  // Searched from the back, so with several panels open the last in the toolkit's list is the one
  // driven.
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
    if (IsPanelWidget(NUVToolkitAccess::GetContent(*it))) return *it;
  return nullptr;
}

NUVToolkitResult PanelDriver::Enter(const std::string& property, double value) {
  NUVVidWidget* widget = PanelWidget();
  if (!widget) return NUVToolkitResult::Fail(kNoPanel);
  return NUVToolkitAccess::SetProperty(widget, property, value);
}

NUVToolkitResult PanelDriver::Raise(const std::string& event) {
  NUVVidWidget* widget = PanelWidget();
  if (!widget) return NUVToolkitResult::Fail(kNoPanel);
  return NUVToolkitAccess::RaiseEvent(widget, event);
}

NUVToolkitResult PanelDriver::Close(NUVToolkitAccess::CloseReason how) {
  NUVVidFraDialog* panel = OpenPanel();
  if (!panel || !NUVToolkitAccess::GetContent(panel)) return NUVToolkitResult::Fail(kNoPanel);
  return NUVToolkitAccess::CloseWindow(panel, how);
}

void PanelDriver::Opened(NUVVidFraWindow* window) {
  NUVVidWidget* widget = NUVToolkitAccess::GetContent(window);
  if (!IsPanelWidget(widget)) return;
  // Noted while the content can still be checked; Closed goes by this set alone.
  panels_.insert(window);
  const NUVToolkitWindowInfo info = NUVToolkitAccess::DescribeWindow(window);
  JsonWriter line = session_.Log().Line();
  line.BeginObject("panel")
      .String("event", "opened")
      .String("title", info.title)
      .String("name", info.name);
  // A property that cannot be read is written as null, so each opening line carries the same four
  // keys.
  for (const char* property : {"Angle", "Duration", "Clockwise", "TurntableMode"}) {
    const NUVToolkitResult value = NUVToolkitAccess::GetProperty(widget, property);
    if (value.ok)
      AddValue(line, property, value.value);
    else
      line.Null(property);
  }
  session_.Log().Write(line.EndObject());
}

void PanelDriver::Closed(NUVVidFraWindow* window, const char* reason) {
  // The content may have left already: only windows logged as panels when they opened.
  if (!panels_.erase(window)) return;
  JsonWriter line = session_.Log().Line();
  line.BeginObject("panel").String("event", "closed").String("reason", reason);
  session_.Log().Write(line.EndObject());
}

// Checks the syntax first, then the number, then whether a panel is open, so a malformed command
// gets the same answer with or without a panel. Nothing is changed until all three have passed.
std::string PanelDriver::Run(std::span<const std::string> words) {
  if (words.empty()) return kUsage;
  const std::string& verb = words[0];
  // The words after the verb: `set Angle` gives 1 where 2 are expected, and so the usage of `set`.
  const std::size_t count = words.size() - 1;
  const auto wrongCount = [&](std::size_t expected, const char* syntax) {
    return count != expected ? std::string("usage: panel ") + syntax : std::string();
  };
  std::string problem;
  if (verb == "set")
    problem = wrongCount(2, "set PROPERTY VALUE");
  else if (verb == "get")
    problem = wrongCount(1, "get PROPERTY");
  else if (verb == "click")
    problem = wrongCount(1, "click EVENT");
  else if (verb == "close")
    problem = wrongCount(0, "close");
  else
    problem = kUsage;
  if (!problem.empty()) return problem;

  // Filled only for `set`, and a text that is no number returns at once, so the value can be read
  // without a test further down.
  std::optional<float> value;
  if (verb == "set") {
    value = NumberWords::ParseFloat(words[2]);
    if (!value) return "panel set: " + ErrorWords::Quoted(words[2]) + " is not a number";
  }
  // Only `get` uses this widget; the other verbs look it up again. Testing here lets a missing
  // panel be answered without the command in front.
  NUVVidWidget* widget = PanelWidget();
  if (!widget) return kNoPanel;

  // `close` has no second word to read, hence the test of count. For `set Angle 90` the prefix is
  // `panel set Angle`, without the value.
  const std::string command =
      "panel " + verb + (count ? " " + ErrorWords::Cut(words[1]) : std::string());
  NUVToolkitResult result;
  if (verb == "set") {
    result = Enter(words[1], *value);
  } else if (verb == "get") {
    // What was read goes to the log; the script gets an empty text, as after any command that
    // worked.
    result = NUVToolkitAccess::GetProperty(widget, words[1]);
    if (result.ok) {
      JsonWriter line = session_.Log().Line();
      AddValue(line, "value", result.value);
      session_.Log().Write(line);
    }
  } else if (verb == "click") {
    result = Raise(words[1]);
  } else {
    result = Close(NUVToolkitAccess::CloseReason::Frame);
  }
  // The platform's message quotes the property or event name as it was given.
  return result.ok ? std::string()
                   : command + ": " +
                         (count ? ErrorWords::CutWithin(result.error, words[1]) : result.error);
}

void PanelDriver::ApplySettings(Session& session, const RunSettings& settings,
                                UnaskedSense unasked) {
  // Either sense counts as asked for. If both are set, counter-clockwise wins, being tested first
  // below.
  const bool senseAsked = settings.counterClockwise || settings.clockwise;
  // The first setting present, in this order, stands for the whole run in errors that belong to no
  // single option: with a duration and a mode it is `--duration`. With none of them the panel is
  // not even opened.
  const char* option = settings.angle      ? "--angle"
                       : settings.duration ? "--duration"
                       : senseAsked        ? "--ccw"
                       : settings.mode     ? "--mode"
                                           : nullptr;
  if (!option) return;
  const std::string first = option;

  NUVIMavletPlayerCusto* component = session.Player().Component();
  if (!component) throw HostError::Failure(first + ": there is no player customisation component");
  const HRESULT status = component->OnSimulationOptions();
  // Idle work runs after each step, before its result is looked at, so what the step left waiting
  // is done by the time the panel is sought again.
  NUVApplicationHost::RunIdle();
  if (FAILED(status))
    throw HostError::Failure(first + ": the settings panel does not open (OnSimulationOptions " +
                             "failed)");
  // A successful status does not prove that a panel is there, so it is looked for as well.
  if (!PanelWidget()) throw HostError::Failure(first + ": no settings panel opened");

  // Each value as the user enters it in the panel open now; a step may end the panel.
  const auto enter = [](const std::string& name, const char* property, double value) {
    NUVVidWidget* widget = PanelWidget();
    if (!widget) throw HostError::Failure(name + ": the settings panel closed");
    const NUVToolkitResult result = NUVToolkitAccess::SetProperty(widget, property, value);
    NUVApplicationHost::RunIdle();
    if (!result.ok) throw HostError::Failure(name + ": the settings panel: " + result.error);
  };
  if (settings.angle) enter("--angle", "Angle", *settings.angle);
  if (settings.duration) enter("--duration", "Duration", *settings.duration);
  // There is no option for clockwise: a run that sets anything turns clockwise unless --ccw.
  if (settings.counterClockwise)
    enter("--ccw", "CounterClockwise", 1);
  else if (settings.clockwise)
    enter("--ccw", "Clockwise", 1);
  else if (unasked == UnaskedSense::Clockwise)
    enter(first, "Clockwise", 1);
  // Entered after the sense of rotation. The two modes are separate properties, and the one wanted
  // is set to 1.
  if (settings.mode)
    enter("--mode",
          *settings.mode == RunSettings::Mode::Turntable ? "TurntableMode" : "OrbitalMode", 1);

  // The values are confirmed only now, with all of them entered. The last step or its idle work
  // may have ended the panel, so it is looked up once more.
  NUVVidWidget* widget = PanelWidget();
  if (!widget) throw HostError::Failure(first + ": the settings panel closed");
  const NUVToolkitResult result = NUVToolkitAccess::RaiseEvent(widget, "ValidateTurnTable");
  NUVApplicationHost::RunIdle();
  if (!result.ok) throw HostError::Failure(first + ": the settings panel: " + result.error);
}

}  // namespace nuvhost
