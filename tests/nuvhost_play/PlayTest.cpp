// `nuvhost play` on the virtual clock: the status lines printed without a terminal, and the
// keys of the terminal player acting on the turntable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "NUV3DViewpoint.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVViewer.h"
#include "PlayCommand.h"
#include "PlayFixture.h"
#include "player/PlayerRun.h"
#include "player/ViewScene.h"
#include "terminal/TerminalPlayer.h"

namespace nuvhost {
namespace {

// A final newline adds no empty last entry, because getline stops at the end of the text: "a\nb\n"
// gives {"a", "b"}, and an empty text gives no lines at all. Expected lists can therefore leave
// out a closing "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Rebuilds a status line independently of the code under test, so the spacing and the two decimals
// must match exactly: Status("playing forward", 3, 0.03, 1) gives "state playing forward  index 3
// time 0.03/1.00 s  loop once".
std::string Status(const char* state, int index, double time, double duration,
                   const char* loop = "once") {
  char text[160];
  std::snprintf(text, sizeof text, "state %s  index %d  time %.2f/%.2f s  loop %s", state, index,
                time, duration, loop);
  return text;
}

class PlayLines : public PlayFixture {};

TEST_F(PlayLines, StatusLinesOfOneShortRunThenQuit) {
  const Invocation invocation =
      Parse({"play", "--duration", "1", "--save-settings", "--log", PathOf("log.jsonl")});
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, false);
  run.Open();
  run.Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
  // An anonymous temporary file takes the lines, so they can be read back once the run has quit;
  // fclose also deletes it.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  PlayCommand::RunLines(run, out);
  run.Quit();
  // Time moves in ticks of 34 ms. The 29th falls at 986 ms, still inside the 1 s run, and the 30th
  // at 1020 ms is the first at or past its end.
  EXPECT_EQ(NUVApplicationHost::Now(), 1020u) << "quits at the tick that ends the run";

  // The write position after the last line is the number of bytes written, so it has to be taken
  // before rewind moves it back to 0.
  std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
  std::fclose(out);
  // One line per index the turntable reports (34 ms ticks of a 1 s run), the end once.
  std::vector<std::string> expected = {Status("playing forward", 0, 0, 1)};
  // One index for each of ticks 1 to 29, the elapsed percentage rounded down: tick 1 is 34 ms, 3.4
  // %, hence 3; tick 5 is 170 ms, hence 17; tick 29 is 986 ms, hence 98.
  for (int index : {3,  6,  10, 13, 17, 20, 23, 27, 30, 34, 37, 40, 44, 47, 51,
                    54, 57, 61, 64, 68, 71, 74, 78, 81, 85, 88, 91, 95, 98})
    expected.push_back(Status("playing forward", index, index / 100., 1));
  // Tick 30 lies past the end at 1020 ms, yet the line shows index 100 and 1.00 s: the position is
  // held at the end of the turn.
  expected.push_back(Status("paused", 100, 1, 1));
  EXPECT_EQ(Lines(text), expected);

  // Quitting cleared the experience: the settings (kept by --save-settings) were saved, and the
  // log says so last.
  const std::vector<std::string> log = Lines(Read(PathOf("log.jsonl")));
  // Must be an ASSERT: with fewer than two lines the unsigned size() - 2 below would wrap round
  // and index far outside the vector.
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log[log.size() - 2].find("\"saved\":{\"repository\":\"RenderingOptionsSettings\""),
            std::string::npos);
  EXPECT_EQ(log.back(), R"({"t":1020,"call":"Clear","status":"S_OK"})");
}

// The terminal player on the virtual clock, its keyboard a pipe the test writes answers into.
class TerminalKeys : public PlayFixture {
 protected:
  // Leaves the turntable already playing at virtual time 0, with the player reading from
  // keyboard_[0] and writing to screen_[1]; the test holds the opposite ends. The other helpers
  // dereference run_ or player_ or use the pipes, so a test calls this first. It returns void
  // because ASSERT_EQ needs that.
  void Start(std::vector<std::string> options = {}) {
    std::vector<std::string> words = {"play", "--size", "64x48", "--log", PathOf("log.jsonl")};
    words.insert(words.end(), options.begin(), options.end());
    invocation_ = Parse(words);
    run_ = std::make_unique<PlayerRun>(invocation_, NUVApplicationHost::Clock::Virtual, true);
    run_->Open();
    run_->Require("Play", [](NUVIMavletPlayerCusto& c) { return c.Play(); });
    ASSERT_EQ(::pipe(keyboard_), 0);
    ASSERT_EQ(::pipe(screen_), 0);
    player_ = std::make_unique<TerminalPlayer>(*run_, keyboard_[0], screen_[1]);
  }
  // Undoes Start in reverse: the player was built on *run_ and the pipe ends, so it goes first,
  // then the run quits and is destroyed. The scratch folder goes last, since the run's log lies in
  // it. run_ is null if Start never created it.
  void TearDown() override {
    player_.reset();
    if (run_) run_->Quit();
    run_.reset();
    for (int fd : {keyboard_[0], keyboard_[1], screen_[0], screen_[1]})
      if (fd >= 0) ::close(fd);
    PlayFixture::TearDown();
  }

  bool Press(char c) { return player_->Press({KeyDecoder::Key::Char, c}); }
  bool Press(KeyDecoder::Key key) { return player_->Press({key}); }
  // The pipe holds the text until a key handler reads it. The test has a single thread, so
  // everything a form will ask for must be typed before the Press that opens the form, and must be
  // short enough for the pipe's buffer.
  void Type(const std::string& text) {
    ASSERT_EQ(::write(keyboard_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Closing the write end is what lets the loop finish: read returns 0 only once no writer is
  // left, and would otherwise block after the last byte. The player has no screen afterwards, so
  // call this once, after the last key that prints.
  std::string Shown() {
    ::close(screen_[1]);
    screen_[1] = -1;
    std::string text;
    char bytes[4096];
    for (ssize_t n; (n = ::read(screen_[0], bytes, sizeof bytes)) > 0;)
      text.append(bytes, static_cast<std::size_t>(n));
    return text;
  }
  // Inside this fixture's tests the member hides the free function Status that formats an expected
  // line.
  StatusLine& Status() { return run_->Status(); }

  Invocation invocation_;
  std::unique_ptr<PlayerRun> run_;
  std::unique_ptr<TerminalPlayer> player_;
  // Read end first, write end second, as pipe fills them; -1 stands for no open descriptor.
  int keyboard_[2] = {-1, -1};
  int screen_[2] = {-1, -1};
};

TEST_F(TerminalKeys, KeysDriveThePlayer) {
  Start();
  // The states used here are 3 for playing forward, 2 for paused and 1 for playing backward.
  EXPECT_EQ(Status().State(), 3);
  // 60 ticks of 34 ms, which is 20.4 % of the default 10 s turn, hence index 20.
  NUVApplicationHost::Advance(2040);
  EXPECT_EQ(Status().Index(), 20);

  EXPECT_TRUE(Press(' '));
  EXPECT_EQ(Status().State(), 2) << "space pauses a playing turn";
  // An arrow moves the paused turn by 10 indexes: 20 to 30, then two steps back to 10.
  EXPECT_TRUE(Press(KeyDecoder::Key::Right));
  EXPECT_EQ(Status().Index(), 30);
  EXPECT_TRUE(Press(KeyDecoder::Key::Left));
  EXPECT_TRUE(Press(KeyDecoder::Key::Left));
  EXPECT_EQ(Status().Index(), 10);
  EXPECT_TRUE(Press(KeyDecoder::Key::End));
  EXPECT_EQ(Status().Index(), 100);
  EXPECT_TRUE(Press(KeyDecoder::Key::Home));
  EXPECT_EQ(Status().Index(), 0);
  EXPECT_TRUE(Press(' '));
  EXPECT_EQ(Status().State(), 3) << "space plays a paused turn";
  EXPECT_TRUE(Press('b'));
  EXPECT_EQ(Status().State(), 1);

  // Faster means a shorter turn: '+' takes 10 s down to 8 s, and two presses of '-' bring it up to
  // 12 s.
  EXPECT_TRUE(Press('+'));
  EXPECT_FLOAT_EQ(Status().Duration(), 8.f);
  EXPECT_TRUE(Press('-'));
  EXPECT_TRUE(Press('-'));
  EXPECT_FLOAT_EQ(Status().Duration(), 12.f);

  for (int mode : {2, 3, 1}) {
    EXPECT_TRUE(Press('l'));
    EXPECT_EQ(Status().LoopMode(), mode);
  }
  // Press returns whether the player goes on, so a key without a meaning still gives true and only
  // a quitting key gives false.
  EXPECT_TRUE(Press('x')) << "other keys do nothing";
  EXPECT_TRUE(Press(KeyDecoder::Key::Up));
  EXPECT_FALSE(Press('q'));
  EXPECT_EQ(player_->QuitSignal(), 0) << "q quits with status 0";
  EXPECT_FALSE(Press('\x03'));
  EXPECT_EQ(player_->QuitSignal(), SIGINT) << "^C, a key in the raw terminal, quits as SIGINT";

  // Checks that each call was logged with success, not in which order; the state checks above
  // cover the sequence. The closing quote in the pattern keeps "Play" from matching a longer name.
  const std::string log = Read(PathOf("log.jsonl"));
  for (const char* call :
       {"Pause", "StepForward", "StepBackward", "OnGoToEnd", "OnGoToBegin", "Play", "OnPlayBack",
        "OnIncreaseSpeed", "OnDecreaseSpeed", "OnChangeLoopMode"})
    EXPECT_NE(log.find(std::string("\"call\":\"") + call + "\",\"status\":\"S_OK\""),
              std::string::npos)
        << call;
}

TEST_F(TerminalKeys, SettingsFormGoesThroughThePanel) {
  Start();
  // One line per question: "abc" is refused and the angle asked again, 90 answers it, 2 is the
  // duration and ccw the sense. The empty line answers what is asked after that.
  Type("abc\n90\n2\nccw\n\n");
  EXPECT_TRUE(Press('o'));
  // Validating restarts the turn with the new duration.
  EXPECT_FLOAT_EQ(Status().Duration(), 2.f);
  EXPECT_EQ(Status().State(), 3);
  EXPECT_EQ(player_->Note(), "");
  // 1020 ms of the new 2 s turn is 51 %, which also shows that the turn started again from 0.
  NUVApplicationHost::Advance(1020);
  EXPECT_EQ(Status().Index(), 51);

  const std::string shown = Shown();
  // The answers come through a pipe and are not echoed, so the prompts follow each other directly
  // on the screen.
  EXPECT_NE(shown.find("angle in degrees [360]: 'abc' is not a number of degrees; angle in "
                       "degrees [360]: duration in seconds [10]: sense, cw or ccw [cw]: "),
            std::string::npos)
      << shown;
  const std::string log = Read(PathOf("log.jsonl"));
  EXPECT_NE(log.find("\"panel\":{\"event\":\"opened\""), std::string::npos);
  EXPECT_NE(log.find("\"changed\":\"Angle\""), std::string::npos);
  EXPECT_NE(log.find("\"panel\":{\"event\":\"closed\",\"reason\":\"content-destroyed\"}"),
            std::string::npos)
      << log;
}

TEST_F(TerminalKeys, CancelledFormLeavesThePanelClosed) {
  Start();
  // The angle is accepted and q is given at the next question. The log must then hold no panel
  // event at all: a form abandoned halfway never opens the panel, so the 45 already given has no
  // effect.
  Type("45\nq\n");
  EXPECT_TRUE(Press('o'));
  EXPECT_FLOAT_EQ(Status().Duration(), 10.f);
  EXPECT_EQ(Read(PathOf("log.jsonl")).find("\"panel\""), std::string::npos);
}

TEST_F(TerminalKeys, ScreenShowsTheStatusTheViewAndTheKeys) {
  Start();
  NUVApplicationHost::Advance(340);
  // Columns come first, then rows. In the expected text ESC[r;1H moves to the start of row r and
  // ESC[K clears the rest of it. The help breaks before an item that would not fit in 60 columns:
  // its second row is 53 wide, and two spaces with "s look" would make 61.
  const std::string screen = player_->Screen(60, 20);
  EXPECT_NE(screen.find("\x1b[1;1H\x1b[0m" + Status().Text() + "\x1b[K"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\x1b[2;1H\x1b["), std::string::npos) << "the view under the status";
  EXPECT_NE(screen.find("\x1b[38;2;"), std::string::npos) << "in truecolour";
  // The key help wraps between its items over the last rows.
  EXPECT_NE(screen.find("\x1b[18;1Hspace play/pause  b back  <- -> step  Home End  + - speed\x1b[K"
                        "\x1b[19;1Hl loop  o settings  q quit  u up axis  g grid  a axes\x1b[K"
                        "\x1b[20;1Hs look\x1b[K"),
            std::string::npos)
      << screen;
  // A narrow terminal cuts the status line; the help takes more rows.
  const std::string narrow = player_->Screen(20, 10);
  // At 20 columns the help needs seven rows, 4 to 10, which leaves rows 2 and 3 to the view. Row 6
  // is not checked.
  EXPECT_NE(narrow.find("\x1b[4;1Hspace play/pause\x1b[K\x1b[5;1Hb back  <- -> step\x1b[K"),
            std::string::npos)
      << narrow;
  EXPECT_NE(narrow.find("\x1b[7;1Hl loop  o settings\x1b[K\x1b[8;1Hq quit  u up axis\x1b[K"
                        "\x1b[9;1Hg grid  a axes\x1b[K\x1b[10;1Hs look\x1b[K"),
            std::string::npos)
      << narrow;
  // Exactly the first 20 characters of the status line.
  EXPECT_NE(narrow.find("\x1b[0mstate playing forwar\x1b[K"), std::string::npos) << narrow;
}

// Whether two frames are the same picture: the grid's smoothed lines may round a code apart
// for a camera placed again to the last bit.
bool SamePicture(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Sizes are compared first so that b can be indexed with a's positions. The bytes are promoted
  // to int before the subtraction, so a negative difference does not wrap; 2 apart still passes, 3
  // does not.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] - b[i]) > 2) return false;
  return true;
}

// Paused, so that only the keys move the camera: u stands the view on the next up axis and
// frames it again, g and a take the grid and the axes out of the frame and back.
TEST_F(TerminalKeys, KeysChangeTheUpAxisTheGridAndTheAxes) {
  // Starting without axes means the first press of a has to show them, which tells a real toggle
  // from a key that merely hides.
  Start({"--no-axes"});
  EXPECT_TRUE(Press(' '));
  NUVViewer& viewer = *run_->Viewer();
  // A copy of the start picture, kept to compare with what later keys draw.
  const std::vector<std::uint8_t> before(run_->Renderer()->Frame().begin(),
                                         run_->Renderer()->Frame().end());
  EXPECT_TRUE(Press('u'));
  EXPECT_EQ(player_->Note(), "up axis -Z") << "the built-in scene is +Z up";
  const model::Camera camera = ViewScene::CameraOf(*viewer.GetMain3DViewpoint());
  EXPECT_LT(camera.up[2], -0.5f);
  EXPECT_LT(camera.origin[2], 0.f) << "seen from above, the minus way";
  // Copies the current frame at each call, so it has to be called again after every key.
  auto frame = [&] {
    return std::vector<std::uint8_t>(run_->Renderer()->Frame().begin(),
                                     run_->Renderer()->Frame().end());
  };
  EXPECT_NE(frame(), before);
  // With the press above this makes six, one for each sign of the three axes.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Press('u'));
  EXPECT_EQ(player_->Note(), "up axis +Z") << "six presses come round";
  EXPECT_TRUE(SamePicture(frame(), before)) << "and draw the start view again";

  EXPECT_TRUE(Press('g'));
  EXPECT_EQ(player_->Note(), "grid hidden");
  EXPECT_NE(frame(), before);
  EXPECT_TRUE(Press('g'));
  EXPECT_EQ(player_->Note(), "grid shown");
  EXPECT_TRUE(SamePicture(frame(), before));
  EXPECT_TRUE(Press('a'));
  EXPECT_EQ(player_->Note(), "axes shown") << "--no-axes left them out";
  EXPECT_NE(frame(), before);
}

// The turntable turns about the world axis nearest to the camera's up direction: a start view
// from high above or far below still turns about the model's up axis (the built-in scene's Z),
// its eye keeping its height as it goes round, rather than tumbling the model about a level axis.
TEST_F(TerminalKeys, AViewFromHighAboveOrBelowTurnsAboutTheUpAxis) {
  for (const char* elevation : {"75", "-70", "28"}) {
    SCOPED_TRACE(elevation);
    Start({"--elevation", elevation});
    // Reads the viewpoint anew at each call, so start and turned are separate snapshots on either
    // side of the Advance.
    const auto camera = [&] { return ViewScene::CameraOf(*run_->Viewer()->GetMain3DViewpoint()); };
    const model::Camera start = camera();
    // About 15 % of the default 10 s turn through 360 degrees, some 54 degrees: enough to move the
    // eye clearly even where a steep elevation puts it close to the axis.
    NUVApplicationHost::Advance(1500);
    const model::Camera turned = camera();
    EXPECT_GT(std::hypot(turned.origin[0] - start.origin[0], turned.origin[1] - start.origin[1]),
              0.5f)
        << "it turns";
    // A rotation about Z leaves the Z parts of position and sight alone, whereas one about a level
    // axis would change them.
    EXPECT_NEAR(turned.origin[2], start.origin[2], 1e-3f);
    EXPECT_NEAR(turned.sight[2], start.sight[2], 1e-5f);
    TearDown();
    SetUp();
  }
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
struct KeyCase {
  const char* name;
  std::vector<std::string> chunks;  // as reads deliver them
  std::vector<KeyDecoder::Event> keys;
};
// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}
// A hex escape in a literal swallows every hex digit that follows, so \x1b directly before a digit
// or a letter from a to f needs the literal split in two. In CutOffSequence the second ESC starts
// afresh and the unfinished "ESC[1" yields no key.
const KeyCase keyData[] = {
    {"Characters",
     {" bq+"},
     {{KeyDecoder::Key::Char, ' '},
      {KeyDecoder::Key::Char, 'b'},
      {KeyDecoder::Key::Char, 'q'},
      {KeyDecoder::Key::Char, '+'}}},
    {"Arrows",
     {"\x1b[D\x1b[C\x1bOC"},
     {{KeyDecoder::Key::Left}, {KeyDecoder::Key::Right}, {KeyDecoder::Key::Right}}},
    {"HomeAndEndEveryWay",
     {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
     {{KeyDecoder::Key::Home},
      {KeyDecoder::Key::End},
      {KeyDecoder::Key::Home},
      {KeyDecoder::Key::End},
      {KeyDecoder::Key::Home},
      {KeyDecoder::Key::End},
      {KeyDecoder::Key::Home},
      {KeyDecoder::Key::End}}},
    {"WithModifiers", {"\x1b[1;5C\x1b[1;2H"}, {{KeyDecoder::Key::Right}, {KeyDecoder::Key::Home}}},
    {"SplitBetweenReads",
     {"\x1b", "[", "D", "l"},
     {{KeyDecoder::Key::Left}, {KeyDecoder::Key::Char, 'l'}}},
    {"OtherKeysDropped", {"\x1b[2~\x1b[15~\x1b[Zo"}, {{KeyDecoder::Key::Char, 'o'}}},
    {"AltKeyIsTheKey", {"\x1bq"}, {{KeyDecoder::Key::Char, 'q'}}},
    {"CutOffSequence", {"\x1b[1\x1b[C"}, {{KeyDecoder::Key::Right}}},
};

class KeyDecoding : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, BytesBecomeKeys) {
  // One decoder serves all the chunks of a case, because it must carry an unfinished sequence from
  // one Feed to the next: ESC, "[" and "D" fed separately still make one Left.
  KeyDecoder decoder;
  std::vector<KeyDecoder::Event> keys;
  for (const std::string& chunk : GetParam().chunks) {
    const auto got = decoder.Feed(chunk);
    keys.insert(keys.end(), got.begin(), got.end());
  }
  // No case may end with bytes held back, or a key would be missing from the list.
  EXPECT_FALSE(decoder.Pending());
  // Stops here on a mismatch, since the loop indexes both lists by the same position.
  ASSERT_EQ(keys.size(), GetParam().keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].key, GetParam().keys[i].key) << i;
    EXPECT_EQ(keys[i].ch, GetParam().keys[i].ch) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, KeyDecoding, testing::ValuesIn(keyData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, LoneEscapeIsTheEscapeKeyOnceFlushed) {
  KeyDecoder decoder;
  // A single ESC may be the start of an arrow key, so Feed reports nothing and holds it. Only
  // Flush, called when no more bytes are expected, settles that it was the Escape key.
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_TRUE(decoder.Pending());
  const auto keys = decoder.Flush();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, KeyDecoder::Key::Escape);
  EXPECT_FALSE(decoder.Pending());
}

struct SixelCase {
  const char* name;
  const char* answer;
  bool sixels;
};
void PrintTo(const SixelCase& c, std::ostream* os) {
  *os << c.name;
}
// The first number after "?" is the terminal's class and does not count, so "?4;6c" has no sixels
// while "?62;4c" has. Attributes are compared as whole numbers: the 14 in "?62;14;22c" is no 4.
const SixelCase sixelData[] = {
    {"VT340", "\x1b[?63;1;2;4;6;9;15;22c", true},
    {"XtermWithSixels", "\x1b[?64;1;2;4;6;17;18;21;22c", true},
    {"LastAttribute", "\x1b[?62;4c", true},
    {"NoSixels", "\x1b[?1;2c", false},
    {"ClassFourIsNoAttribute", "\x1b[?4;6c", false},
    {"FourteenIsNotFour", "\x1b[?62;14;22c", false},
    {"NoAnswer", "", false},
    {"KeysBeforeTheAnswer", "ab\x1b[?62;4;22c", true},
};

class SixelAnswer : public testing::TestWithParam<SixelCase> {};

TEST_P(SixelAnswer, AttributeFourMeansSixels) {
  // The parser is static and takes just the answer's text, so these cases need no run, player or
  // pipes.
  EXPECT_EQ(TerminalPlayer::AnswerHasSixels(GetParam().answer), GetParam().sixels);
}

INSTANTIATE_TEST_SUITE_P(Terminal, SixelAnswer, testing::ValuesIn(sixelData),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvhost
