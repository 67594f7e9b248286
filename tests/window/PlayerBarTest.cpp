// The player bar drawn without a window: Dear ImGui's frames with no backend, the pointer set
// by hand, on a session whose turntable answers E_NOTIMPL to most of the bar's calls.
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RefusingPlayerCusto.h"
#include "TempDir.h"
#include "core/CommandLine.h"
#include "player/PlayerRun.h"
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
