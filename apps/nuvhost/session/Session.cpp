/*
 * Sets up one session and takes it down again. Open prepares clock and settings, hooks setting
 * saves and check reports into the log, loads the module, then makes the views, the panel driver
 * and at last the component. End releases the component, lets idle work finish and removes the
 * hooks; the destructor calls it before it destroys the views.
 */
#include "session/Session.h"

#include <utility>

#include "HostPlatform/settings/NUVSettingStore.h"
#include "HostPlatform/toolkit/NUVCheckReports.h"
#include "NUVSettingRepository.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "core/ModuleLoader.h"
#include "session/PanelDriver.h"
#include "session/SessionLog.h"

namespace nuvhost {

namespace {

const char kTurntableRepository[] = "RenderingOptionsSettings";

// Writes one object holding the repository's name, then its values ordered by name. A value with
// one element is written as a plain number, any other count as an array.
void AddStoredValues(JsonWriter& line, const char* member, const NUVSettingRepository& repository) {
  line.BeginObject(member).String("repository", repository.GetName());
  for (const NUVSettingStore::StoredValue& value :
       NUVSettingStore::List(repository, NUVSettingStore::Order::Name)) {
    if (value.isFloat) {
      if (value.floats.size() == 1)
        line.Float(value.key, value.floats[0]);
      else
        line.Floats(value.key, value.floats.data(), value.floats.size());
    } else {
      if (value.ints.size() == 1)
        line.Int(value.key, value.ints[0]);
      else
        line.Ints(value.key, value.ints.data(), value.ints.size());
    }
  }
  line.EndObject();
}

}  // namespace

Session::Session(SessionOptions options, SessionLog& log)
    : options_(std::move(options)), log_(log) {}

Session::~Session() {
  End();
  views_.reset();
}

NUVSettingRepository* Session::TurntableSettings() {
  return NUVSettingRepository::GetRepository(kTurntableRepository, 0, 1, nullptr);
}

void Session::Open() {
  NUVApplicationHost::Reset(options_.clock);
  NUVApplicationHost::SetPresent(true);
  NUVApplicationHost::SetTimesReadable(true);
  // Before the module's first component: the turntable reads its settings when it is made.
  NUVSettingStore::SetDirectory(options_.settingsDir);
  // This hook and the next capture the session, so Unhook must clear them before it is gone. They
  // are set before the module loads, so saves and reports made while loading are logged too.
  NUVSettingStore::SetSaveObserver(
      [this](const NUVSettingRepository& repository, const std::string& error) {
        JsonWriter line = log_.Line();
        AddStoredValues(line, "saved", repository);
        // A failed save: the values are the repository's, not the file's.
        if (!error.empty()) line.String("error", ErrorWords::Printable(error));
        log_.Write(line);
      });
  NUVCheckReports::SetHook([this](const NUVCheckReport& report) {
    JsonWriter line = log_.Line();
    line.BeginObject("check")
        .String("reporter", report.reporter)
        .String("expression", report.expression)
        .String("source", report.source)
        .Int("line", report.line);
    if (report.comment)
      line.String("comment", *report.comment);
    else
      line.Null("comment");
    log_.Write(line.EndObject());
  });
  // A session with a log has the reports there; without one, standard error shows them.
  NUVCheckReports::SetEcho(!log_.IsOpen());
  modulePath_ = ModuleLoader::Load(options_.modulesDir);
  views_ = std::make_unique<HostViews>(log_, options_.camera);
  panel_ = std::make_unique<PanelDriver>(*this);
  try {
    player_.Offer();
  } catch (const HostError& error) {
    // What the module registered is at fault.
    throw HostError(error.Status(), modulePath_ + ": " + error.what());
  }
  NUVApplicationHost::RunIdle();
}

void Session::End() {
  if (ended_) return;
  // Set first, so that the destructor's call after an explicit End does nothing. The hooks go
  // last: what the release and the idle work save or report still reaches the log.
  ended_ = true;
  player_.ReleaseComponent();
  NUVApplicationHost::RunIdle();
  Unhook();
}

void Session::Unhook() {
  NUVSettingStore::SetSaveObserver({});
  NUVCheckReports::SetHook({});
  NUVCheckReports::SetEcho(true);
  // There are no views yet when Open failed before making them. The panel driver goes here, while
  // the views still exist.
  if (views_) views_->StopLogging();
  panel_.reset();
}

void Session::LogStoredValues(const NUVSettingRepository& repository) {
  JsonWriter line = log_.Line();
  AddStoredValues(line, "value", repository);
  log_.Write(line);
}

}  // namespace nuvhost
