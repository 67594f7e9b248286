/*
 * Runs the live player on a terminal: Run puts the terminal into key mode, and Loop then waits for
 * signals, keys or the next frame time, hands keys to Press and writes what Screen composes.
 * Layout divides the rows between status line, view and key help whenever the size changes.
 * Drawing is driven by a dirty flag and held to one frame per kFrameMs. The settings form runs
 * inside Press and blocks the loop, so signals that arrive meanwhile are kept in quit_,
 * quitSignal_ and resized_ for the loop to act on afterwards.
 */
#include "terminal/TerminalPlayer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVSettingRepository.h"
#include "core/HostError.h"
#include "player/PlayerActions.h"
#include "player/PlayerLoop.h"
#include "player/PlayerRun.h"
#include "player/SignalPipe.h"
#include "player/TurnDuration.h"
#include "session/PanelDriver.h"
#include "session/Session.h"
#include "terminal/SettingsForm.h"
#include "terminal/TerminalGuard.h"

namespace nuvhost {

namespace {

// A terminal shows at most this many frames a second; the turntable ticks a little slower.
const std::uint64_t kFrameMs = 33;
// How long a lone escape waits for the rest of a sequence, and the terminal for its answer.
const std::uint64_t kEscapeMs = 50;
const int kAnswerMs = 300;

const char kCtrlC = '\x03';
const char kCtrlD = '\x04';

// Cuts `text` (plain ASCII) to `columns`.
std::string Fitted(const std::string& text, int columns) {
  if (columns <= 0) return {};
  return text.size() > static_cast<std::size_t>(columns)
             ? text.substr(0, static_cast<std::size_t>(columns))
             : text;
}

// The items of `text` (separated by two spaces) on lines of at most `columns`, an item longer
// than a line cut.
std::vector<std::string> Wrapped(const std::string& text, int columns) {
  std::vector<std::string> lines;
  if (columns <= 0) return lines;
  std::string line;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("  ", at);
    if (end == std::string::npos) end = text.size();
    // Cutting the item first keeps every line within the width, even when an item stands alone on
    // its line.
    const std::string item = Fitted(text.substr(at, end - at), columns);
    at = end == text.size() ? end : end + 2;
    // The 2 is the separator. At 20 columns "space play/pause" (16) and "b back" (6) would need
    // 24, so the second item starts a new line.
    if (!line.empty() && line.size() + 2 + item.size() > static_cast<std::size_t>(columns)) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : "  ") + item;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Terminal rows count from 1, so row 1 is the status line.
std::string MoveTo(int row) {
  return "\x1b[" + std::to_string(row) + ";1H";
}

}  // namespace

TerminalPlayer::TerminalPlayer(PlayerRun& run, int in, int out) : run_(run), in_(in), out_(out) {}

TerminalPlayer::~TerminalPlayer() = default;

const char* TerminalPlayer::KeysHelp() {
  // The keys of the view last, the least used.
  return "space play/pause  b back  <- -> step  Home End  + - speed  l loop  o settings  q quit  "
         "u up axis  g grid  a axes  s look";
}

bool TerminalPlayer::AnswerHasSixels(const std::string& answer) {
  // ESC [ ? 62 ; 4 ; 22 c: attribute 4 is sixel graphics.
  const std::size_t begin = answer.find("\x1b[?");
  if (begin == std::string::npos) return false;
  const std::size_t end = answer.find('c', begin);
  if (end == std::string::npos) return false;
  // Skips the three bytes ESC [ ? and stops before the c, leaving "62;4;22" in the example. The
  // loop then passes over 62 and finds 4.
  const std::string params = answer.substr(begin + 3, end - begin - 3);
  std::size_t start = 0;
  bool first = true;
  // With <= an empty last parameter is still examined; the loop ends through the break once no
  // semicolon is left.
  while (start <= params.size()) {
    const std::size_t semicolon = params.find(';', start);
    const std::string param = params.substr(
        start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
    // The first number is the terminal's class, not an attribute.
    if (!first && param == "4") return true;
    first = false;
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  return false;
}

// write may take only part of a frame, so the rest is sent again from where it stopped. An
// interrupted call is retried; any other failure drops the remainder without an error.
void TerminalPlayer::Write(const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(out_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

std::optional<std::string> TerminalPlayer::AskLine(const std::string& prompt) {
  Write(prompt);
  std::string line;
  // One byte at a time, so nothing after the newline is consumed: keys typed ahead stay in the
  // input for the next question or for the loop.
  for (;;) {
    char c = 0;
    const ssize_t count = ::read(in_, &c, 1);
    if (count < 0 && errno == EINTR && signals_) {
      // A signal to quit cancels the form (the loop then quits); a new size only redraws.
      const SignalPipe::Arrived arrived = signals_->Take();
      resized_ = resized_ || arrived.resized;
      if (!arrived.quit) continue;
      // Take has already consumed the signal, so the loop would not see it again; quit_ carries it
      // there. Falling through with count below 0 then ends the form.
      quit_ = true;
      if (quitSignal_ == 0) quitSignal_ = arrived.quitSignal;
    }
    // The end of input, an error or a quit cancels, and a line begun without its newline is
    // discarded.
    if (count <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

std::optional<SettingsForm::Shown> TerminalPlayer::ShownSettings() {
  // What the turntable keeps, as the panel would show it; the panel itself opens only once the
  // form is answered.
  NUVSettingRepository* repository = Session::TurntableSettings();
  if (!repository) return std::nullopt;
  SettingsForm::Shown shown;
  int clockwise = 0, linked = 0;
  repository->ReadSetting("TurntableAngleValue", &shown.angle, 1);
  repository->ReadSetting("TurntableDurationValue", &shown.duration, 1);
  repository->ReadSetting("TurntableClockwiseValue", &clockwise, 1);
  repository->ReadSetting("TurntableAmbienceLinked", &linked, 1);
  // Stored clockwise 1 is a turn the other way round from the panel's Clockwise.
  shown.clockwise = clockwise != 1;
  // Linked is the form's turntable mode; any other stored number leaves it off.
  shown.turntable = linked == 1;
  return shown;
}

void TerminalPlayer::OpenSettings() {
  if (!run_.Panel()) {
    note_ = "settings: the settings panel is not available";
    return;
  }
  // Has to precede the first question: AskLine relies on the terminal's own line editing, echo and
  // newline.
  if (guard_) guard_->Suspend();
  Write("Turntable settings (Enter keeps a value, q cancels)\n");
  const std::optional<RunSettings> settings = SettingsForm::Fill(
      [this](const std::string& prompt) { return AskLine(prompt); }, ShownSettings());
  if (settings) {
    try {
      PanelDriver::ApplySettings(run_.GetSession(), *settings, PanelDriver::UnaskedSense::Kept);
      // The status line keeps its own duration, so it is told only when the form gave a new one.
      if (settings->duration)
        run_.Status().SetDuration(TurnDuration::Checked(run_.Component(), *settings->duration));
    } catch (const HostError& error) {
      // The error becomes the note at the bottom of the screen, so a refused value does not end
      // the player.
      note_ = error.what();
    }
  }
  // Placed after the catch so that raw keys return after a cancelled or refused form too. clear_
  // then makes the next Screen erase the questions.
  if (guard_) guard_->Resume();
  clear_ = true;
}

bool TerminalPlayer::Press(const KeyDecoder::Event& key) {
  using Action = PlayerActions::Action;
  // A note lasts until the next key, whatever that key does.
  note_.clear();
  std::optional<Action> action;
  switch (key.key) {
    case KeyDecoder::Key::Left:
      action = Action::StepBackward;
      break;
    case KeyDecoder::Key::Right:
      action = Action::StepForward;
      break;
    case KeyDecoder::Key::Home:
      action = Action::GoToBegin;
      break;
    case KeyDecoder::Key::End:
      action = Action::GoToEnd;
      break;
    case KeyDecoder::Key::Char:
      break;
    // Up, Down and Escape have no action here, but they do not quit either.
    default:
      return true;
  }
  if (key.key == KeyDecoder::Key::Char) {
    switch (key.ch) {
      case kCtrlC:
        // The terminal is raw, so ^C comes as a key: it quits as the signal it stands for would.
        if (quitSignal_ == 0) quitSignal_ = SIGINT;
        return false;
      case 'q':
      case 'Q':
      case kCtrlD:
        return false;
      case 'o':
      case 'O':
        OpenSettings();
        return true;
      default:
        action = PlayerActions::ForKey(key.ch);
    }
  }
  // Do answers with the text to show as the note, empty when there is nothing to say.
  if (action) note_ = PlayerActions::Do(run_, *action);
  return true;
}

void TerminalPlayer::Layout(int columns, int rows) {
  columns_ = std::max(columns, 1);
  // Three rows are the least that hold a status line, one view row and one help row.
  rows_ = std::max(rows, 3);
  // The key help wraps over as many lines as it needs, leaving the view one row at least.
  help_ = Wrapped(KeysHelp(), columns_);
  // Help lines that do not fit are dropped from the end, which is why KeysHelp puts the least used
  // keys last.
  if (static_cast<int>(help_.size()) > rows_ - 2) help_.resize(static_cast<std::size_t>(rows_ - 2));
  ViewRenderer* renderer = run_.Renderer();
  // At 80 x 24 the help takes two lines, so the view gets 24 - 1 - 2 = 21 rows before Fit.
  int viewColumns = columns_, viewRows = rows_ - 1 - static_cast<int>(help_.size());
  if (renderer)
    encode::TerminalView::Fit(renderer->Width(), renderer->Height(), viewColumns, viewRows);
  view_ =
      std::make_unique<encode::TerminalView>(viewColumns, viewRows, mode_, cellWidth_, cellHeight_);
  clear_ = true;
}

std::string TerminalPlayer::Screen(int columns, int rows) {
  if (!view_ || columns != columns_ || rows != rows_) Layout(columns, rows);
  std::string screen;
  // The whole screen is erased only after a new layout or the form. Otherwise each row is
  // overwritten in place and ESC [K clears what a longer earlier text left behind.
  if (clear_) {
    screen += "\x1b[0m\x1b[2J";
    clear_ = false;
  }
  screen += MoveTo(1) + "\x1b[0m" + Fitted(run_.Status().Text(), columns_) + "\x1b[K";
  if (ViewRenderer* renderer = run_.Renderer()) {
    screen += MoveTo(2);
    screen += view_->Render(renderer->Frame(), renderer->Width(), renderer->Height());
    screen += "\x1b[0m";
  }
  // With 24 rows and two help lines the first is row 23, so the last one lands on row 24.
  const int first = rows_ - static_cast<int>(help_.size()) + 1;
  for (std::size_t i = 0; i < help_.size(); ++i) {
    const int row = first + static_cast<int>(i);
    // A note takes the last row, the help rows above it are left empty.
    const std::string text =
        note_.empty() ? help_[i] : (row == rows_ ? Fitted(note_, columns_) : std::string());
    screen += MoveTo(row) + text + "\x1b[K";
  }
  return screen;
}

// Needs the raw mode set by TerminalGuard, since the answer ends in c and not in a newline and
// line mode would hold it back. An answer may come in several reads, so they are gathered until it
// is complete or the time is up; without a full answer the result is false.
bool TerminalPlayer::DetectSixels() {
  if (!::isatty(in_)) return false;
  Write("\x1b[c");
  std::string answer;
  const auto complete = [&answer] {
    const std::size_t begin = answer.find("\x1b[?");
    return begin != std::string::npos && answer.find('c', begin) != std::string::npos;
  };
  const std::uint64_t until = NUVApplicationHost::Now() + kAnswerMs;
  while (!complete()) {
    const std::uint64_t now = NUVApplicationHost::Now();
    if (now >= until) break;
    pollfd fd{in_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(until - now)) <= 0) break;
    char bytes[64];
    const ssize_t count = ::read(in_, bytes, sizeof bytes);
    if (count <= 0) break;
    answer.append(bytes, static_cast<std::size_t>(count));
  }
  return AnswerHasSixels(answer);
}

void TerminalPlayer::Run() {
  SignalPipe signals;
  // Declared after signals and so destroyed before it: the terminal is restored while the signal
  // pipe still exists.
  TerminalGuard guard(in_, out_);
  guard_ = &guard;
  signals_ = &signals;
  try {
    Loop(signals);
  } catch (...) {
    Leave();
    throw;
  }
  Leave();
}

void TerminalPlayer::Leave() {
  guard_ = nullptr;
  signals_ = nullptr;
  // The listener refers to a local variable of Loop, so it must be dropped as soon as Loop has
  // returned or thrown.
  if (ViewRenderer* renderer = run_.Renderer()) renderer->SetListener({});
}

void TerminalPlayer::Loop(SignalPipe& signals) {
  mode_ = DetectSixels() ? encode::TerminalMode::Sixels : encode::TerminalMode::Symbols;
  const auto size = [this](int& columns, int& rows) {
    winsize window{};
    // 80 x 24 stands when the output is no terminal or reports a size of zero.
    columns = 80;
    rows = 24;
    if (::ioctl(out_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
      columns = window.ws_col;
      rows = window.ws_row;
      // The pixel size is optional; without it the earlier cell size stays. A window of 800 pixels
      // and 80 columns gives cells 10 wide.
      if (window.ws_xpixel > 0 && window.ws_ypixel > 0) {
        cellWidth_ = std::max(1, window.ws_xpixel / window.ws_col);
        cellHeight_ = std::max(1, window.ws_ypixel / window.ws_row);
      }
    }
  };
  int columns = 0, rows = 0;
  size(columns, rows);
  Layout(columns, rows);

  // Every redraw of the viewer has a new frame to show; Leave drops the listener.
  bool dirty = true;
  if (ViewRenderer* renderer = run_.Renderer())
    renderer->SetListener(
        [&dirty](const model::Camera&, std::span<const std::uint8_t>) { dirty = true; });

  KeyDecoder keys;
  bool input = true;
  std::uint64_t lastDraw = 0;
  bool drawn = false;
  std::uint64_t escapeSince = 0;
  std::string shown;
  for (;;) {
    const std::uint64_t now = NUVApplicationHost::Now();
    std::uint64_t deadline = PlayerLoop::kNoDeadline;
    // After a draw at 1000 ms, a change at 1010 waits until 1033; the first frame is due at once.
    // With nothing dirty and no sequence pending there is no deadline.
    if (dirty) deadline = drawn ? lastDraw + kFrameMs : now;
    if (keys.Pending()) deadline = std::min(deadline, escapeSince + kEscapeMs);
    pollfd fds[2] = {{signals.Fd(), POLLIN, 0}, {in_, POLLIN, 0}};
    // Once the input has ended it is left out of the poll, as a closed descriptor would report
    // ready every time and keep the loop spinning.
    PlayerLoop::Step(std::span<pollfd>(fds, input ? 2 : 1), deadline);

    SignalPipe::Arrived arrived = signals.Take();
    // Adds what AskLine took from the pipe while the form was open.
    arrived.quit = arrived.quit || quit_;
    arrived.resized = arrived.resized || resized_;
    resized_ = false;
    if (arrived.quit) {
      if (quitSignal_ == 0) quitSignal_ = arrived.quitSignal;
      return;
    }
    if (arrived.resized) {
      size(columns, rows);
      dirty = true;
    }
    if (input && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char bytes[256];
      const ssize_t count = ::read(in_, bytes, sizeof bytes);
      // Input that ends (a file, a hung-up terminal, which also sends SIGHUP) gives no more
      // keys; the player goes on until a signal ends it.
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) input = false;
      if (count > 0) {
        const bool wasPending = keys.Pending();
        for (const KeyDecoder::Event& key :
             keys.Feed(std::string_view(bytes, static_cast<std::size_t>(count)))) {
          // Press answers true after the form even if a signal cancelled it, so quit_ is checked
          // as well.
          if (!Press(key) || quit_) return;
          dirty = true;
        }
        // Timed from when the sequence began; later bytes of the same sequence do not extend the
        // wait.
        if (keys.Pending() && !wasPending) escapeSince = NUVApplicationHost::Now();
      }
    }
    if (keys.Pending() && NUVApplicationHost::Now() >= escapeSince + kEscapeMs) {
      for (const KeyDecoder::Event& key : keys.Flush())
        if (!Press(key) || quit_) return;
    }
    if (ViewRenderer* renderer = run_.Renderer(); renderer && !renderer->Error().empty())
      throw HostError::Failure(renderer->Error());

    const std::string text = run_.Status().Text();
    // The status text can change without a new frame or key, so it is compared with the text last
    // drawn.
    if (text != shown) dirty = true;
    const std::uint64_t after = NUVApplicationHost::Now();
    // When it is too early dirty stays set, and the next pass waits for lastDraw + kFrameMs.
    if (dirty && (!drawn || after >= lastDraw + kFrameMs)) {
      Write(Screen(columns, rows));
      shown = text;
      lastDraw = after;
      drawn = true;
      dirty = false;
    }
  }
}

}  // namespace nuvhost
