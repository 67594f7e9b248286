// The player bar drawn without a window: Dear ImGui's frames with no backend, the pointer set
// by hand, on a session whose turntable answers E_NOTIMPL to most of the bar's calls.
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "NUVSettingRepository.h"
#include "RefusingPlayerCusto.h"
#include "TempDir.h"
#include "core/CommandLine.h"
#include "player/PlayerRun.h"
#include "session/Session.h"
#include "window/PlayerBar.h"

namespace nuvhost {
namespace {

using Action = PlayerActions::Action;

// ImGui frames of an 800x600 window drawing only the bar.
class BarFrames {
 public:
  explicit BarFrames(PlayerBar& bar) : bar_(bar) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Frame(ImVec2(-1, -1), false);
  }
  ~BarFrames() { ImGui::DestroyContext(); }
  BarFrames(const BarFrames&) = delete;
  BarFrames& operator=(const BarFrames&) = delete;

  PlayerBar::Pressed Frame(ImVec2 pointer, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    layout_.Clear();
    const PlayerBar::Pressed pressed = bar_.Draw(800, 600, layout_);
    ImGui::Render();
    return pressed;
  }
  // What a click in the middle of the named control asks for.
  std::optional<Action> Click(const std::string& name) {
    const WindowLayout::Rect* rect = nullptr;
    for (const auto& [at, r] : layout_.Rects())
      if (at == name) rect = &r;
    if (!rect) {
      ADD_FAILURE() << name << " is not on the bar";
      return std::nullopt;
    }
    const ImVec2 centre(rect->x + rect->w / 2, rect->y + rect->h / 2);
    Frame(centre, false);
    Frame(centre, true);
    const std::optional<Action> action = Frame(centre, false).action;
    Frame(ImVec2(-1, -1), false);
    return action;
  }

  const WindowLayout& Layout() const { return layout_; }

 private:
  PlayerBar& bar_;
  WindowLayout layout_;
};

// A button is live until the turntable answers its call E_NOTIMPL; it is disabled from then
// on, and one the turntable does answer stays live.
TEST(PlayerBarTest, CallsAnsweredNotImplementedDisableTheirButtons) {
  nuvtestsupport::TempDir temp;
  ASSERT_TRUE(temp.Make("nuvhost_bar")) << temp.Error();
  const Invocation invocation = CommandLine::Parse(std::vector<std::string>{
      "play", "--settings-dir", temp.Path(), "--modules", NUVHOST_MODULE_DIR});
  PlayerRun run(invocation, NUVApplicationHost::Clock::Virtual, false);
  run.Open();
  ASSERT_EQ(run.GetSession().Player().ComponentId(), refusing::kPlayerCustoType);
  PlayerBar bar(run);
  BarFrames frames(bar);

  const struct {
    const char* button;
    Action action;
    bool offered;
  } data[] = {
      {"begin", Action::GoToBegin, false},        {"step-forward", Action::StepForward, false},
      {"faster", Action::SpeedUp, false},         {"loop", Action::NextLoopMode, false},
      {"play-backward", Action::PlayBack, false}, {"play", Action::Play, true},
  };
  for (const auto& c : data) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(frames.Click(c.button), c.action) << "disabled before the turntable answered";
    bar.Do(c.action);
    EXPECT_EQ(frames.Click(c.button).has_value(), c.offered);
  }
  // Those not yet called are still live.
  EXPECT_EQ(frames.Click("end"), Action::GoToEnd);
  run.Quit();
}

// A session on the refusing turntable, with a settings folder of its own.
class PlayerBarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.Make("nuvhost_bar")) << temp_.Error();
    invocation_ = CommandLine::Parse(std::vector<std::string>{
        "play", "--settings-dir", temp_.Path(), "--modules", NUVHOST_MODULE_DIR});
    // The run keeps the invocation it was given.
    run_.emplace(invocation_, NUVApplicationHost::Clock::Virtual, false);
    run_->Open();
  }
  void TearDown() override {
    if (run_) run_->Quit();
  }

  nuvtestsupport::TempDir temp_;
  Invocation invocation_;
  std::optional<PlayerRun> run_;
};

// The bar's controls other than the play button keep their places whatever the state, the
// loop mode, the time or the duration: they are all of one width and the progress text keeps
// the room of its longest form.
TEST_F(PlayerBarFixture, ControlsKeepTheirPlacesAsTheStateChanges) {
  PlayerBar bar(*run_);
  BarFrames frames(bar);
  StatusLine& status = run_->Status();
  // Everything but the play button (named for its state) and the tooltips.
  const auto places = [&frames] {
    std::vector<std::pair<std::string, WindowLayout::Rect>> kept;
    for (const auto& [name, rect] : frames.Layout().Rects())
      if (name.rfind("tooltip/", 0) != 0 && name != "play" && name != "pause")
        kept.emplace_back(name, rect);
    return kept;
  };
  const auto play = [&frames] {
    for (const auto& [name, rect] : frames.Layout().Rects())
      if (name == "play" || name == "pause") return std::pair(name, rect);
    return std::pair(std::string(), WindowLayout::Rect{});
  };
  status.SetState(2);
  frames.Frame(ImVec2(-1, -1), false);
  const auto first = places();
  const auto paused = play();
  ASSERT_EQ(paused.first, "play");
  ASSERT_EQ(first.size(), 13u) << "the bar, its eleven other controls and the progress text";

  const struct {
    int state, mode, index;
    float duration;
  } cases[] = {{1, 1, 0, 10}, {3, 2, 100, 60}, {2, 3, 57, 7.5f}, {1, 3, 99, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.mode);
    status.SetState(c.state);
    status.SetLoopMode(c.mode);
    status.SetIndex(c.index);
    status.SetDuration(c.duration);
    frames.Frame(ImVec2(-1, -1), false);
    EXPECT_EQ(places(), first);
    EXPECT_EQ(play().first, c.state == 2 ? "play" : "pause");
    EXPECT_EQ(play().second, paused.second);
  }
}

// Beside the slider: the time into the run out of its duration, and the angle turned of the
// turntable's own angle.
TEST_F(PlayerBarFixture, ProgressTellsTheTimeAndTheAngle) {
  const struct {
    int index;
    float seconds, degrees;
    const char* text;
  } cases[] = {
      {24, 10, 360, "2.4 / 10 s \u00b7 86\u00b0"},    {0, 10, 360, "0 / 10 s \u00b7 0\u00b0"},
      {100, 7.5f, 90, "7.5 / 7.5 s \u00b7 90\u00b0"}, {50, 1, 45, "0.5 / 1 s \u00b7 23\u00b0"},
      {33, 60, 360, "19.8 / 60 s \u00b7 119\u00b0"},  {150, 10, 360, "10 / 10 s \u00b7 360\u00b0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlayerBar::ProgressText(c.index, c.seconds, c.degrees), c.text) << c.index;

  // What the bar shows is the session's: its index and duration, the stored angle.
  NUVSettingRepository* repository = Session::TurntableSettings();
  ASSERT_NE(repository, nullptr);
  const float angle = -90.f;
  ASSERT_TRUE(SUCCEEDED(repository->WriteSetting("TurntableAngleValue", &angle, 1)));
  PlayerBar bar(*run_);
  BarFrames frames(bar);
  run_->Status().SetIndex(40);
  run_->Status().SetDuration(20);
  frames.Frame(ImVec2(-1, -1), false);
  EXPECT_EQ(bar.ProgressShown(), "8 / 20 s \u00b7 36\u00b0");
}

// The bar speaks the user's language, its values filled into the catalogue's texts.
TEST_F(PlayerBarFixture, TooltipsInTheUsersLanguage) {
  PlayerBar bar(*run_);
  BarFrames frames(bar);
  const auto tooltipOver = [&frames](const std::string& control) {
    const WindowLayout::Rect* rect = nullptr;
    for (const auto& [name, r] : frames.Layout().Rects())
      if (name == control) rect = &r;
    if (!rect) return std::string("no ") + control;
    const ImVec2 centre(rect->x + rect->w / 2, rect->y + rect->h / 2);
    frames.Frame(centre, false);
    frames.Frame(centre, false);
    std::string shown;
    for (const auto& [name, r] : frames.Layout().Rects())
      if (name.rfind("tooltip/", 0) == 0) shown = name.substr(8);
    frames.Frame(ImVec2(-1, -1), false);
    return shown;
  };
  const struct {
    const char* language;
    const char* control;
    const char* tooltip;
  } cases[] = {
      {"en", "begin", "Go to the beginning (Home)"},
      {"fr", "begin", "Aller au d\u00e9but (D\u00e9but)"},
      {"fr", "loop", "Mode de boucle : une fois - une fois, en boucle ou en aller-retour (l)"},
      {"fr", "duration",
       "Dur\u00e9e d'un tour, de 1 \u00e0 60 secondes enti\u00e8res : Entr\u00e9e l'applique"},
      {"en", "duration", "Duration of a turn, 1 to 60 whole seconds: Enter sets it"},
  };
  for (const auto& c : cases) {
    NUVMsgCatalogHost::SetLanguage(c.language);
    EXPECT_EQ(tooltipOver(c.control), c.tooltip) << c.language << " " << c.control;
  }
  NUVMsgCatalogHost::SetLanguage("");
}

// The editor sends whole seconds within the player's range only: the turntable itself takes
// any integer, and whatever is no number as 0.
TEST(PlayerBarEditor, SendsWholeSecondsWithinTheRange) {
  const std::pair<int, int> range(1, 60);
  const struct {
    const char* text;
    std::optional<int> seconds;
  } cases[] = {
      {"1", 1},    {"60", 60},  {" 12 ", 12}, {"+7", 7},           {"0", {}}, {"61", {}},
      {"99", {}},  {"-5", {}},  {"7.5", {}},  {"7.", {}},          {"", {}},  {"   ", {}},
      {"abc", {}}, {"1e1", {}}, {"1 2", {}},  {"99999999999", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlayerBar::EditorSeconds(c.text, range), c.seconds) << "'" << c.text << "'";
}

}  // namespace
}  // namespace nuvhost
