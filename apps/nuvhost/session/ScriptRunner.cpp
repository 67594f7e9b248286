/*
 * Turns script text into calls on the player customisation component and into host actions. The
 * constructor fills two tables of lambdas, keyed by command name. Run cuts the input into numbered
 * lines; RunLine splits each into words, picks the table entry and lets idle work run afterwards.
 * A call goes through RunCall, which checks the word count, runs the body and logs one line with
 * status and out-values; an action checks its own words. Script errors raised by Fail travel as
 * HostError up to RunLine, which adds the line number, logs the message and throws it on, ending
 * the script.
 */
#include "session/ScriptRunner.h"

#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "NUVFrmWindow.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVMavletEnums.h"
#include "NUVPathElement.h"
#include "NUVPlayExperience.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "core/CallStatus.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "core/JsonWriter.h"
#include "core/NumberWords.h"
#include "session/PanelCommands.h"
#include "session/PanelDriver.h"
#include "session/ScriptTokenizer.h"
#include "session/Session.h"
#include "session/SessionLog.h"

namespace nuvhost {

namespace {

// The characters are copied into the returned std::string within the same expression, so the
// pointer is not used after a temporary conversion result is gone.
std::string Utf8(const NUVUnicodeString& text) {
  return text.ConvertToChar().CastToCharPtr();
}

// The clock never goes back and stops at its end: time that would pass it is refused whole.
std::string PastTheEnd(const char* command, const std::string& word) {
  return std::string(command) + ": " + ErrorWords::Quoted(word) +
         " ms would take the clock past its end at " + std::to_string(NUVApplicationHost::kEnd) +
         " ms (now " + std::to_string(NUVApplicationHost::Now()) + ")";
}

}  // namespace

// The lambdas in both tables capture this runner's address, so the tables serve this object only:
// a copied runner would still act on the original. The session is held by reference and must
// outlive the runner.
ScriptRunner::ScriptRunner(Session& session) : session_(session) {
  DefineCalls();
  DefineActions();
}

void ScriptRunner::Fail(const std::string& message) const {
  // A quoted word may hold any byte but a line end: the message shows its controls as escapes.
  throw HostError::Usage(ErrorWords::Printable(message));
}

// Fail does not return, so the value is dereferenced only when the word parsed. FloatArgument
// relies on the same.
int ScriptRunner::IntArgument(const std::string& command, const std::string& word) const {
  const auto value = NumberWords::ParseInt(word);
  if (!value) Fail(command + ": " + ErrorWords::Quoted(word) + " is not an integer");
  return *value;
}

float ScriptRunner::FloatArgument(const std::string& command, const std::string& word) const {
  const auto value = NumberWords::ParseFloat(word);
  if (!value) Fail(command + ": " + ErrorWords::Quoted(word) + " is not a number");
  return *value;
}

void ScriptRunner::DefineCalls() {
  // Registers an operation that takes no words and gives no out-values, under the method's own
  // name. The member pointer is captured by value because the stored lambda outlives this helper's
  // parameters.
  const auto simple = [this](const char* name, HRESULT (NUVIMavletPlayerCusto::*operation)()) {
    calls_[name] = {0, name, [operation](NUVIMavletPlayerCusto& c, Words, JsonWriter&) {
                      return (c.*operation)();
                    }};
  };
  simple("Clear", &NUVIMavletPlayerCusto::Clear);
  simple("Play", &NUVIMavletPlayerCusto::Play);
  simple("OnPlayBack", &NUVIMavletPlayerCusto::OnPlayBack);
  simple("Pause", &NUVIMavletPlayerCusto::Pause);
  simple("StepForward", &NUVIMavletPlayerCusto::StepForward);
  simple("StepBackward", &NUVIMavletPlayerCusto::StepBackward);
  simple("OnGoToBegin", &NUVIMavletPlayerCusto::OnGoToBegin);
  simple("OnGoToEnd", &NUVIMavletPlayerCusto::OnGoToEnd);
  simple("OnSimulationOptions", &NUVIMavletPlayerCusto::OnSimulationOptions);
  simple("Execute", &NUVIMavletPlayerCusto::Execute);
  simple("OnPlayList", &NUVIMavletPlayerCusto::OnPlayList);

  // Init is logged with its kind ("Init object", "Init path"): RunLine joins the two words.
  calls_["Init object"] = {0, "Init object", [this](NUVIMavletPlayerCusto& c, Words, JsonWriter&) {
                             // PlayerWindow falls back to the newest window when none is current,
                             // so Init is still given a window after `window none`.
                             return c.Init(session_.Views().PlayerWindow());
                           }};
  calls_["Init path"] = {0, "Init path", [this](NUVIMavletPlayerCusto& c, Words, JsonWriter&) {
                           // The path holds the player's window as its one child. Our reference is
                           // given up right after Init whatever its status, so a component that
                           // keeps the path needs a reference of its own.
                           NUVPathElement* path = new NUVPathElement;
                           if (!path) throw HostError::Failure("Init path: out of memory");
                           path->AddChild(session_.Views().PlayerWindow());
                           const HRESULT status = c.Init(path);
                           path->Release();
                           return status;
                         }};

  calls_["SetIndex"] = {1, "SetIndex N", [this](NUVIMavletPlayerCusto& c, Words a, JsonWriter&) {
                          // RunCall has checked the word count, so a[0] exists. The conversion
                          // happens before the component is called: a word that is no integer ends
                          // the script without a call and without a call line.
                          return c.SetIndex(IntArgument("SetIndex", a[0]));
                        }};
  calls_["GetIndex"] = {0, "GetIndex", [](NUVIMavletPlayerCusto& c, Words, JsonWriter& out) {
                          int index = 0;
                          const HRESULT status = c.GetIndex(index);
                          // The value is written only on success, so after a failure the log line
                          // has the status and no index, rather than the 0 set above. SUCCEEDED
                          // also holds for S_FALSE, whose value is logged too. The other getters
                          // follow the same pattern.
                          if (SUCCEEDED(status)) out.Int("index", index);
                          return status;
                        }};
  calls_["OnChangeLoopMode"] = {
      1, "OnChangeLoopMode N", [this](NUVIMavletPlayerCusto& c, Words a, JsonWriter&) {
        // Any integer: what the turntable does with a mode it does not know is its own.
        NUVMavletMaxiPlayerLoopMode mode =
            static_cast<NUVMavletMaxiPlayerLoopMode>(IntArgument("OnChangeLoopMode", a[0]));
        return c.OnChangeLoopMode(mode);
      }};
  // The player's speed buttons give no factor of their own; the component ignores it.
  calls_["OnIncreaseSpeed"] = {
      0, "OnIncreaseSpeed",
      [](NUVIMavletPlayerCusto& c, Words, JsonWriter&) { return c.OnIncreaseSpeed(1.f); }};
  calls_["OnDecreaseSpeed"] = {
      0, "OnDecreaseSpeed",
      [](NUVIMavletPlayerCusto& c, Words, JsonWriter&) { return c.OnDecreaseSpeed(1.f); }};
  calls_["OnEditorChanged"] = {1, "OnEditorChanged TEXT",
                               [](NUVIMavletPlayerCusto& c, Words a, JsonWriter&) {
                                 return c.OnEditorChanged(NUVUnicodeString(a[0].c_str()));
                               }};
  calls_["GetEditorValue"] = {0, "GetEditorValue",
                              [](NUVIMavletPlayerCusto& c, Words, JsonWriter& out) {
                                NUVUnicodeString text;
                                const HRESULT status = c.GetEditorValue(text);
                                if (SUCCEEDED(status)) out.String("text", Utf8(text));
                                return status;
                              }};
  calls_["GetMaxiPlayerStyle"] = {0, "GetMaxiPlayerStyle",
                                  [](NUVIMavletPlayerCusto& c, Words, JsonWriter& out) {
                                    NUVMavletMaxiPlayerStyle style = NUVMavletMaxiPlayerStyle_Full;
                                    const HRESULT status = c.GetMaxiPlayerStyle(style);
                                    if (SUCCEEDED(status)) out.Int("style", style);
                                    return status;
                                  }};
  calls_["GetMaxiPlayerSpeedMode"] = {
      0, "GetMaxiPlayerSpeedMode", [](NUVIMavletPlayerCusto& c, Words, JsonWriter& out) {
        NUVMavletMaxiPlayerSpeedMode mode = NUVMavletMaxiPlayerSpeedMode_None;
        const HRESULT status = c.GetMaxiPlayerSpeedMode(mode);
        if (SUCCEEDED(status)) out.Int("mode", mode);
        return status;
      }};
  calls_["OnJumpToTime"] = {1, "OnJumpToTime X",
                            [this](NUVIMavletPlayerCusto& c, Words a, JsonWriter&) {
                              return c.OnJumpToTime(FloatArgument("OnJumpToTime", a[0]));
                            }};
  // Makes the body for both forms of GetPlayExperience, which differ only in passing the player's
  // window or null as the object. The flag is captured by value since the body is kept in the
  // table after this factory is gone.
  const auto experience = [this](bool nullObject) {
    return [this, nullObject](NUVIMavletPlayerCusto& c, Words, JsonWriter& out) {
      NUVPlayExperience record;
      const NUVBaseUnknown* object = nullObject ? nullptr : session_.Views().PlayerWindow();
      const HRESULT status = c.GetPlayExperience(object, record);
      if (SUCCEEDED(status)) {
        out.BeginObject("experience")
            .String("title", Utf8(record.title))
            .String("tooltip", Utf8(record.tooltip))
            .String("icon", Utf8(record.icon))
            .String("description", Utf8(record.description))
            .String("secondIcon", Utf8(record.secondIcon))
            .String("thirdIcon", Utf8(record.thirdIcon))
            .String("iconFileName", record.iconFileName.CastToCharPtr())
            .EndObject();
      }
      return status;
    };
  };
  // Both entries take no further words because RunLine has already moved "null" into the name.
  // `GetPlayExperience other` finds the first entry with one word left over, and so fails with the
  // usage text.
  calls_["GetPlayExperience"] = {0, "GetPlayExperience [null]", experience(false)};
  calls_["GetPlayExperience null"] = {0, "GetPlayExperience [null]", experience(true)};
}

void ScriptRunner::DefineActions() {
  // Guards the w[0] accesses of the actions below, so it has to come first in each of them. The
  // actions capture these helpers by copy, as the locals end with this function.
  const auto needs = [this](const std::string& syntax, Words words, std::size_t count) {
    if (words.size() != count) Fail("usage: " + syntax);
  };
  // Answers the position of the single word within `options`, so the order of the list carries
  // meaning for the callers. No return is needed at the end because Fail always throws.
  const auto choice = [this](const std::string& syntax, Words words,
                             std::initializer_list<const char*> options) -> int {
    if (words.size() != 1) Fail("usage: " + syntax);
    int index = 0;
    for (const char* option : options) {
      if (words[0] == option) return index;
      ++index;
    }
    Fail("usage: " + syntax);
  };

  // The number is checked before the clock, so a malformed word is reported as such on either
  // clock. `wait` is the counterpart with the same steps: on a given clock just one of the two is
  // accepted.
  actions_["advance"] = [this, needs](Words w) {
    needs("advance MS", w, 1);
    const auto ms = NumberWords::ParseMilliseconds(w[0]);
    if (!ms) Fail("advance: " + ErrorWords::Quoted(w[0]) + " is not a number of milliseconds");
    if (NUVApplicationHost::GetClock() != NUVApplicationHost::Clock::Virtual)
      Fail("advance needs the virtual clock (with --clock real, use wait)");
    if (!NUVApplicationHost::Advance(*ms)) Fail(PastTheEnd("advance", w[0]));
  };
  actions_["wait"] = [this, needs](Words w) {
    needs("wait MS", w, 1);
    const auto ms = NumberWords::ParseMilliseconds(w[0]);
    if (!ms) Fail("wait: " + ErrorWords::Quoted(w[0]) + " is not a number of milliseconds");
    if (NUVApplicationHost::GetClock() != NUVApplicationHost::Clock::Real)
      Fail("wait needs the real clock (--clock real; with the virtual clock, use advance)");
    if (!NUVApplicationHost::Advance(*ms)) Fail(PastTheEnd("wait", w[0]));
  };
  actions_["camera"] = [this](Words w) {
    CameraPose pose;
    const std::string problem = CameraPose::Parse(w, pose);
    if (!problem.empty()) Fail("camera: " + problem);
    if (!session_.Views().SetCamera(pose)) Fail("camera: the current window has no viewer");
  };
  actions_["window"] = [this, choice](Words w) {
    if (choice("window new|none", w, {"new", "none"}) == 0)
      session_.Views().NewWindow();
    else
      session_.Views().SetNoCurrentWindow();
  };
  actions_["layout"] = [this, choice](Words w) {
    // Called for its check alone: with a single option the answer can only be 0.
    choice("layout none", w, {"none"});
    session_.Views().SetNoCurrentLayout();
  };
  actions_["viewer"] = [this, choice](Words w) {
    if (choice("viewer destroy|raise-end", w, {"destroy", "raise-end"}) == 0) {
      if (!session_.Views().DestroyViewer())
        Fail("viewer destroy: the current window has no viewer");
    } else if (!session_.Views().RaiseEndOfAnimation()) {
      Fail("viewer raise-end: the current window has no viewer");
    }
  };
  actions_["player-ui"] = [this, choice](Words w) {
    // The words stand in the order of HostViews::PlayerMode, as the index is cast to it: "fail"
    // gives 2, which is PlayerMode::Fail. Changing the order on one side alone would silently
    // select another mode.
    const int mode = choice("player-ui on|off|fail", w, {"on", "off", "fail"});
    if (!session_.Views().SetPlayerMode(static_cast<HostViews::PlayerMode>(mode)))
      Fail("player-ui: there is no current window");
  };
  actions_["application"] = [choice](Words w) {
    NUVApplicationHost::SetPresent(choice("application on|off", w, {"on", "off"}) == 0);
  };
  actions_["times"] = [choice](Words w) {
    NUVApplicationHost::SetTimesReadable(choice("times ok|fail", w, {"ok", "fail"}) == 0);
  };
  actions_["component"] = [this, choice](Words w) {
    if (choice("component new|release", w, {"new", "release"}) == 0)
      session_.Player().NewComponent();
    else
      session_.Player().ReleaseComponent();
  };
  actions_["panel"] = [this](Words w) {
    // A driver given through SetPanelCommands goes before the session's own. It is looked up at
    // each command, so it may be set after the runner is made.
    PanelCommands* panel = panel_ ? panel_ : session_.Panel();
    if (!panel) Fail("panel commands are not available");
    // The driver's answer names the command itself.
    const std::string problem = panel->Run(w);
    if (!problem.empty()) Fail(problem);
  };
  actions_["settings"] = [this, needs](Words w) {
    needs("settings", w, 0);
    NUVSettingRepository* repository = Session::TurntableSettings();
    // Thrown as a failure, not through Fail, since the script itself is not at fault; RunLine
    // keeps that status when it adds the line number.
    if (!repository) throw HostError::Failure("settings: the settings repository cannot be opened");
    session_.LogStoredValues(*repository);
  };
}

// The out-values are gathered in a writer of their own because the status, known only after the
// call, precedes them in the line. Whatever gets logged during the call therefore stands before
// the call's own line. A failing status is a result to log, not a script error: the script goes
// on.
void ScriptRunner::RunCall(const std::string& name, const Call& call, Words arguments) {
  if (arguments.size() != call.arguments) Fail("usage: " + call.syntax);
  NUVIMavletPlayerCusto* component = session_.Player().Component();
  if (!component) Fail(name + ": there is no player customisation component (component new)");
  JsonWriter out;
  const HRESULT status = call.body(*component, arguments, out);
  JsonWriter line = session_.Log().Line();
  // The out-values follow the status, in the order the call filled them.
  line.String("call", name).String("status", CallStatus::Text(status)).Members(out);
  session_.Log().Write(line);
}

void ScriptRunner::RunLine(int number, std::string_view text) {
  try {
    const ScriptTokenizer::Result tokens = ScriptTokenizer::Split(text);
    if (!tokens.error.empty()) Fail(tokens.error);
    if (tokens.words.empty()) return;
    const std::string& command = tokens.words[0];
    // A view into tokens.words, not a copy: `tokens` has to live until the call or action has
    // returned.
    Words arguments = Words(tokens.words).subspan(1);
    // A quoted command word could otherwise name a variant ("Init path") as one word.
    if (command.find_first_of(" \t") != std::string::npos)
      Fail("unknown command " + ErrorWords::Quoted(command));

    // Init and GetPlayExperience name their variant with their first word.
    std::string name = command;
    // Any first word is joined to Init, but only "null" to GetPlayExperience. So `Init path` looks
    // up "Init path" with no words left, while `Init other` becomes a name that the next check
    // refuses.
    if ((command == "Init" && !arguments.empty()) ||
        (command == "GetPlayExperience" && !arguments.empty() && arguments[0] == "null")) {
      name += " " + arguments[0];
      arguments = arguments.subspan(1);
    }
    if (command == "Init" && !calls_.contains(name)) Fail("usage: Init object|path");
    // Calls are looked up by the joined name and go before actions, which are looked up by the
    // bare command. The log keeps the variant for Init but shows both forms of GetPlayExperience
    // under the plain name.
    if (const auto call = calls_.find(name); call != calls_.end()) {
      RunCall(command == "GetPlayExperience" ? command : name, call->second, arguments);
    } else if (const auto action = actions_.find(command); action != actions_.end()) {
      action->second(arguments);
    } else {
      Fail("unknown command " + ErrorWords::Quoted(command));
    }
    // Runs after each call or action that succeeded, not after blank or comment lines, which
    // returned earlier. Being inside the try, a HostError from idle work is reported with this
    // line's number.
    NUVApplicationHost::RunIdle();
  } catch (const HostError& error) {
    const std::string message = "line " + std::to_string(number) + ": " + error.what();
    session_.Log().WriteText("error", message);
    throw HostError(error.Status(), message);
  }
}

void ScriptRunner::Run(std::istream& in) {
  // A line longer than any command is no script: a device such as /dev/zero, or a binary file,
  // given by mistake, which would otherwise be read into memory without end.
  constexpr std::size_t kMostLineBytes = std::size_t{1} << 20;
  std::string text;
  int number = 0;
  for (;;) {
    text.clear();
    bool any = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
      any = true;
      if (c == '\n') break;
      // Checked before the byte is added: a line of exactly 1048576 bytes still runs, and one more
      // byte before the line end is refused. `number` counts the lines already handed to RunLine,
      // hence the + 1.
      if (text.size() == kMostLineBytes) {
        const std::string message = "line " + std::to_string(number + 1) + ": longer than " +
                                    std::to_string(kMostLineBytes) + " bytes; not a script";
        session_.Log().WriteText("error", message);
        throw HostError::Usage(message);
      }
      text += static_cast<char>(c);
    }
    if (!any) break;
    RunLine(++number, text);
  }
  // Tells a read error from a normal end. The lines read until then have already run, including a
  // last one that the error cut short.
  if (in.bad())
    throw HostError::Failure("reading the script failed after line " + std::to_string(number));
}

}  // namespace nuvhost
