#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NUVStatus.h"
#include "encode/TerminalView.h"
#include "terminal/KeyDecoder.h"
#include "terminal/SettingsForm.h"

class NUVIMavletPlayerCusto;

namespace nuvhost {

class PlayerRun;
class SignalPipe;
class TerminalGuard;

// The player of `play` in a terminal: the view live (truecolour symbols, or sixels where the
// terminal answers that it has them) under the status line, the keys of the player below, and
// the keyboard driving the player customisation component:
//   space play or pause, b backward, left and right arrows step, Home and End, + and - speed,
//   l the next loop mode, o the settings panel as a text form, u the next up axis, g and a the
//   ground grid and the axes on or off, q quits.
class TerminalPlayer {
 public:
  // in: the keyboard; out: the terminal.
  TerminalPlayer(PlayerRun& run, int in, int out);
  ~TerminalPlayer();
  TerminalPlayer(const TerminalPlayer&) = delete;
  TerminalPlayer& operator=(const TerminalPlayer&) = delete;

  // Runs the player on the real clock until the person quits (q, ^C, the end of the keyboard's
  // input, SIGINT, SIGTERM or SIGHUP). The terminal is put back as it was on every way out.
  void Run();
  // The signal that ended the last Run (its exit status is 128 + it), SIGINT for ^C; 0 when
  // another key did.
  int QuitSignal() const { return quitSignal_; }

  // Acts on one key; false when the key quits.
  bool Press(const KeyDecoder::Event& key);

  // What the screen shows now, for a terminal of `columns` x `rows` cells: the status line,
  // the view under it, the keys (or the last note) at the bottom.
  std::string Screen(int columns, int rows);

  // The note shown in place of the keys: why a key did nothing; empty when there is none.
  const std::string& Note() const { return note_; }

  static const char* KeysHelp();
  // Whether a terminal's answer to "primary device attributes" says it shows sixels.
  static bool AnswerHasSixels(const std::string& answer);

 private:
  // The player's loop, from Run: until a key or a signal quits.
  void Loop(SignalPipe& signals);
  // Forgets what Run set up for the loop.
  void Leave();
  void OpenSettings();
  // What the settings panel shows, for the form's questions; nothing when it does not open.
  std::optional<SettingsForm::Shown> ShownSettings();
  std::optional<std::string> AskLine(const std::string& prompt);
  bool DetectSixels();
  void Layout(int columns, int rows);
  void Write(const std::string& text);

  PlayerRun& run_;
  int in_;
  int out_;
  TerminalGuard* guard_ = nullptr;  // while Run runs
  SignalPipe* signals_ = nullptr;   // while Run runs
  bool quit_ = false;               // a signal to quit came while the form was open
  int quitSignal_ = 0;              // the signal that quit
  bool resized_ = false;            // the terminal's size changed while the form was open
  encode::TerminalMode mode_ = encode::TerminalMode::Symbols;
  int cellWidth_ = 10;
  int cellHeight_ = 20;
  std::vector<std::string> help_;  // the key help's lines at this width
  int columns_ = 0;
  int rows_ = 0;
  std::unique_ptr<encode::TerminalView> view_;
  std::string note_;
  bool clear_ = true;
};

}  // namespace nuvhost
