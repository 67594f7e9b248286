#pragma once

#include <functional>
#include <istream>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "NUVStatus.h"

class NUVIMavletPlayerCusto;

namespace nuvhost {

class JsonWriter;
class PanelCommands;
class Session;

// Runs a session script on an open session, one line after the other: calls on the player
// customisation component, each logged with its status and out-values, and host actions, which
// log nothing of their own. The first error is logged, stops the script and is thrown as a
// usage HostError whose message names the line.
class ScriptRunner {
 public:
  explicit ScriptRunner(Session& session);

  // The driver of the `panel` commands in place of the session's own (null: the session's).
  void SetPanelCommands(PanelCommands* panel) { panel_ = panel; }

  void Run(std::istream& in);
  // One line, numbered from 1.
  void RunLine(int number, std::string_view text);

 private:
  using Words = std::span<const std::string>;
  // A call: fills the out-values of a successful call into the line and answers the status.
  using CallBody = std::function<HRESULT(NUVIMavletPlayerCusto&, Words, JsonWriter&)>;
  struct Call {
    std::size_t arguments;  // exactly this many words after the name
    std::string syntax;     // for the message when the count is wrong
    CallBody body;
  };
  using Action = std::function<void(Words)>;

  void DefineCalls();
  void DefineActions();
  void RunCall(const std::string& name, const Call& call, Words arguments);
  // Throws the script error `message` of the present line.
  [[noreturn]] void Fail(const std::string& message) const;

  int IntArgument(const std::string& command, const std::string& word) const;
  float FloatArgument(const std::string& command, const std::string& word) const;

  Session& session_;
  PanelCommands* panel_ = nullptr;
  std::map<std::string, Call, std::less<>> calls_;
  std::map<std::string, Action, std::less<>> actions_;
};

}  // namespace nuvhost
