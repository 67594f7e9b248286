#include "window/PlayerBar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "NUVIMavletPlayerCusto.h"
#include "NUVMsgCatalog.h"
#include "NUVSettingRepository.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "player/PlayerRun.h"
#include "player/StatusLine.h"
#include "player/TurnDuration.h"

namespace nuvhost {

namespace {

using Action = PlayerActions::Action;
using Icon = BarIcons::Icon;

// A duration as short as it can be written: "10", "7.5".
std::string Seconds(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds));
  std::string shown = text;
  if (shown.size() > 2 && shown.ends_with(".0")) shown.resize(shown.size() - 2);
  return shown;
}

// The bar's text under `key` in the user's language (the catalogue the web page's bar reads
// too), `english` where no catalogue has it; /P1, /P2 take `parameters`.
std::string Text(const char* key, const char* english,
                 std::initializer_list<std::string> parameters = {}) {
  std::vector<NUVUnicodeString> values;
  values.reserve(parameters.size());
  for (const std::string& parameter : parameters) values.emplace_back(parameter.c_str());
  return NUVMsgCatalog::BuildMessage("NUVHostPlayerBar", key, values.data(),
                                     static_cast<int>(values.size()), NUVUnicodeString(english),
                                     nullptr)
      .ConvertToChar()
      .CastToCharPtr();
}

// The loop modes by the player's numbers, as the bar names them.
std::string LoopName(int mode) {
  switch (mode) {
    case 2:
      return Text("LoopLoop", "loop");
    case 3:
      return Text("LoopBounce", "back and forth");
    default:
      return Text("LoopOnce", "once");
  }
}

// Refers to the widget drawn last, so it has to be called before the next one is drawn.
WindowLayout::Rect LastItem() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

// The component's call behind each action, by which an E_NOTIMPL answer disables its button.
const char* CallOf(Action action) {
  // The names are keys into unimplemented_ and must match those that Draw tests and the other
  // methods insert. An action without a name here never has its button disabled.
  switch (action) {
    case Action::Play:
      return "Play";
    case Action::Pause:
      return "Pause";
    case Action::PlayBack:
      return "OnPlayBack";
    case Action::StepBackward:
      return "StepBackward";
    case Action::StepForward:
      return "StepForward";
    case Action::GoToBegin:
      return "OnGoToBegin";
    case Action::GoToEnd:
      return "OnGoToEnd";
    case Action::SpeedDown:
      return "OnDecreaseSpeed";
    case Action::SpeedUp:
      return "OnIncreaseSpeed";
    case Action::NextLoopMode:
      return "OnChangeLoopMode";
    default:
      return nullptr;
  }
}

}  // namespace

PlayerBar::PlayerBar(PlayerRun& run) : run_(run) {
  RefreshEditor();
}

float PlayerBar::Height() {
  // One row of widgets plus the window's padding above and below it.
  return ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().WindowPadding.y;
}

float PlayerBar::ButtonWidth() {
  return std::round(ImGui::GetFrameHeight() * 1.3f);
}

std::string PlayerBar::ProgressText(int index, float seconds, float degrees) {
  const float share = static_cast<float>(std::clamp(index, 0, 100)) / 100.f;
  return Seconds(share * seconds) + " / " + Seconds(seconds) + " s \u00b7 " +
         std::to_string(std::lround(share * degrees)) + "\u00b0";
}

float PlayerBar::TurnDegrees() {
  float degrees = 0.f;
  NUVSettingRepository* repository = Session::TurntableSettings();
  // A negative angle turns the other way; the bar tells how far.
  if (repository && SUCCEEDED(repository->ReadSetting("TurntableAngleValue", &degrees, 1)) &&
      degrees != 0.f)
    return std::fabs(degrees);
  return 360.f;
}

void PlayerBar::RefreshEditor() {
  if (Disabled("GetEditorValue")) return;
  NUVUnicodeString text;
  const HRESULT status = run_.Component().GetEditorValue(text);
  if (status == E_NOTIMPL) unimplemented_.insert("GetEditorValue");
  const std::string shown = SUCCEEDED(status) ? text.ConvertToChar().CastToCharPtr() : "";
  // The duration changed elsewhere (the panel, stored settings): the times follow it.
  if (shown != editor_ && !editor_.empty())
    run_.Status().SetDuration(TurnDuration::Checked(run_.Component(), run_.Status().Duration()));
  editor_ = shown;
  if (!editorActive_) std::snprintf(editing_, sizeof editing_, "%s", editor_.c_str());
}

std::pair<int, int> PlayerBar::EditorRange() {
  if (range_) return *range_;
  // The player's range, within the bounds its speed buttons and the panel keep (the player
  // allows up to a day).
  int minimum = 0, maximum = 0;
  NUVUnicodeString unit;
  std::pair<int, int> range(TurnDuration::kFastestSeconds, TurnDuration::kSlowestSeconds);
  if (SUCCEEDED(run_.Component().GetMaxiPlayerMinMaxUnit(minimum, maximum, unit)))
    range = {std::max(range.first, minimum), std::min(range.second, maximum)};
  if (range.first > range.second)
    range = {TurnDuration::kFastestSeconds, TurnDuration::kSlowestSeconds};
  range_ = range;
  return range;
}

std::optional<int> PlayerBar::EditorSeconds(const std::string& text, std::pair<int, int> range) {
  std::size_t begin = text.find_first_not_of(' ');
  const std::size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return std::nullopt;
  if (text[begin] == '+') ++begin;
  if (begin > end || end - begin >= 6) return std::nullopt;
  int seconds = 0;
  for (std::size_t i = begin; i <= end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    seconds = seconds * 10 + (text[i] - '0');
  }
  if (seconds < range.first || seconds > range.second) return std::nullopt;
  return seconds;
}

std::string PlayerBar::Do(Action action) {
  if (action == Action::PlayPause) action = run_.Status().Playing() ? Action::Pause : Action::Play;
  HRESULT status = S_OK;
  std::string note = PlayerActions::Do(run_, action, &status);
  if (status == E_NOTIMPL) {
    if (const char* call = CallOf(action)) unimplemented_.insert(call);
  }
  // The speed buttons change what the editor shows, and say what they made of the turn.
  if (action == Action::SpeedDown || action == Action::SpeedUp) {
    RefreshEditor();
    if (note.empty() && SUCCEEDED(status))
      note = Text("DurationNote", "Duration of a turn: /P1 s", {Seconds(run_.Status().Duration())});
  }
  return note;
}

void PlayerBar::EnterEditor() {
  const std::string text = editing_;
  // The turntable takes any integer, and a text that is none as 0: the bar keeps to the range
  // the player gives, in whole seconds.
  const std::pair<int, int> range = EditorRange();
  if (!EditorSeconds(text, range)) {
    note_ = "duration: '" + text + "' is not a whole number of seconds from " +
            std::to_string(range.first) + " to " + std::to_string(range.second);
    std::snprintf(editing_, sizeof editing_, "%s", editor_.c_str());
    return;
  }
  const HRESULT status = run_.Call("OnEditorChanged", [&text](NUVIMavletPlayerCusto& c) {
    return c.OnEditorChanged(NUVUnicodeString(text.c_str()));
  });
  if (status == E_NOTIMPL) unimplemented_.insert("OnEditorChanged");
  if (FAILED(status)) {
    note_ = "duration: the turntable refused '" + text + "'";
  } else {
    note_.clear();
    if (const std::optional<int> seconds = TurnDuration::EditorSeconds(run_.Component()))
      run_.Status().SetDuration(static_cast<float>(*seconds));
  }
  // A refused value gives the old text back.
  RefreshEditor();
  std::snprintf(editing_, sizeof editing_, "%s", editor_.c_str());
}

void PlayerBar::Tooltip(const std::string& text, WindowLayout& layout) {
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.c_str());
  const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  layout.Add("tooltip/" + text, {at.x, at.y, size.x, size.y});
  ImGui::EndTooltip();
}

bool PlayerBar::Button(const char* name, const char* id, Icon icon, const char* call,
                       const std::string& tooltip, WindowLayout& layout) {
  const bool disabled = call && Disabled(call);
  if (disabled) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(id, ImVec2(ButtonWidth(), ImGui::GetFrameHeight()));
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  // The text colour, dimmed as the rest of a disabled button is.
  BarIcons::Draw(*ImGui::GetWindowDrawList(), icon,
                 ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2), ImGui::GetFontSize(),
                 ImGui::GetColorU32(ImGuiCol_Text));
  if (disabled) ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    Tooltip(tooltip + (disabled ? " - not offered by the turntable" : ""), layout);
  layout.Add(name, LastItem());
  ImGui::SameLine();
  return pressed && !disabled;
}

PlayerBar::Pressed PlayerBar::Draw(float width, float height, WindowLayout& layout) {
  Pressed pressed;
  const float barHeight = Height();
  ImGui::SetNextWindowPos(ImVec2(0, height - barHeight));
  ImGui::SetNextWindowSize(ImVec2(width, barHeight));
  ImGui::SetNextWindowBgAlpha(0.85f);
  const ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
      ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
  ImGui::Begin("##player bar", nullptr, flags);
  layout.Add("bar", {0, height - barHeight, width, barHeight});

  // Every button has the same width and an ID of its own whatever it shows, so that none of
  // the bar's controls moves when play turns into pause or the loop mode changes.
  const auto button = [&](const char* name, const char* id, Icon icon, Action action,
                          const std::string& tooltip) {
    if (Button(name, id, icon, CallOf(action), tooltip, layout)) pressed.action = action;
  };
  button("begin", "##begin", Icon::Begin, Action::GoToBegin,
         Text("GoToBeginTip", "Go to the beginning (Home)"));
  button("step-backward", "##step-backward", Icon::StepBackward, Action::StepBackward,
         Text("StepBackwardTip", "Step backward (Left)"));
  button("play-backward", "##play-backward", Icon::PlayBackward, Action::PlayBack,
         Text("PlayBackwardTip", "Play backward (b)"));
  const bool playing = run_.Status().Playing();
  // Named for what it does now, so that the layout tells the state too.
  button(playing ? "pause" : "play", "##play", playing ? Icon::Pause : Icon::Play,
         playing ? Action::Pause : Action::Play,
         playing ? Text("PauseTip", "Pause (Space)") : Text("PlayTip", "Play (Space)"));
  button("step-forward", "##step-forward", Icon::StepForward, Action::StepForward,
         Text("StepForwardTip", "Step forward (Right)"));
  button("end", "##end", Icon::End, Action::GoToEnd, Text("GoToEndTip", "Go to the end (End)"));
  button("slower", "##slower", Icon::Slower, Action::SpeedDown,
         Text("SlowerTip", "Slower: longer turns (-)"));
  button("faster", "##faster", Icon::Faster, Action::SpeedUp,
         Text("FasterTip", "Faster: shorter turns (+)"));
  const int mode = run_.Status().LoopMode();
  button("loop", "##loop",
         mode == 2   ? Icon::Loop
         : mode == 3 ? Icon::Bounce
                     : Icon::Once,
         Action::NextLoopMode,
         Text("LoopModeNowTip", "Loop mode: /P1 - once, loop or back and forth (l)",
              {LoopName(mode)}));

  // The duration editor.
  const bool editorDisabled = Disabled("GetEditorValue") || Disabled("OnEditorChanged");
  if (editorDisabled) ImGui::BeginDisabled();
  ImGui::SetNextItemWidth(ImGui::CalcTextSize("0000").x + ImGui::GetStyle().FramePadding.x * 2);
  const bool entered =
      ImGui::InputText("##duration", editing_, sizeof editing_,
                       ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CharsDecimal);
  editorActive_ = ImGui::IsItemActive();
  if (editorDisabled) ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    const std::pair<int, int> range = EditorRange();
    Tooltip(Text("DurationRangeTip", "Duration of a turn, /P1 to /P2 whole seconds: Enter sets it",
                 {std::to_string(range.first), std::to_string(range.second)}),
            layout);
  }
  layout.Add("duration", LastItem());
  if (entered && !editorDisabled) EnterEditor();
  // Read again each frame it is not edited: the turntable says nothing when the panel, the
  // speed buttons or its stored settings change the duration.
  if (!editorActive_ && !entered) RefreshEditor();
  ImGui::SameLine();
  ImGui::TextUnformatted(Text("Seconds", "s").c_str());
  ImGui::SameLine();

  // The options button at the right end, the slider between with the progress beside it: in a
  // narrow window the progress text goes first, then the slider's percentage, then the slider
  // narrows down to its least, which the window's least width keeps. The text keeps the room of
  // its longest form, so that the slider does not twitch as it changes.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float optionsWidth = ButtonWidth();
  const float room = ImGui::GetContentRegionAvail().x - optionsWidth - style.ItemSpacing.x;
  const float leastSlider = ImGui::GetFrameHeight() * 4;
  const float textSlider =
      ImGui::CalcTextSize("100 %").x + style.FramePadding.x * 2 + style.GrabMinSize * 2;
  const float progressWidth =
      std::ceil(ImGui::CalcTextSize(ProgressText(100, 88.8f, 888.f).c_str()).x);
  const bool showProgress = room - progressWidth - style.ItemSpacing.x >= textSlider;
  const float sliderWidth = showProgress ? room - progressWidth - style.ItemSpacing.x : room;
  minimumWidth_ = std::ceil(ImGui::GetCursorPosX() + leastSlider + style.ItemSpacing.x +
                            optionsWidth + style.WindowPadding.x);
  int index = run_.Status().Index();
  const bool seekDisabled = Disabled("SetIndex");
  if (seekDisabled) ImGui::BeginDisabled();
  ImGui::SetNextItemWidth(std::max(sliderWidth, leastSlider));
  if (ImGui::SliderInt("##progress", &index, 0, 100, sliderWidth >= textSlider ? "%d %%" : "")) {
    const HRESULT status =
        run_.Call("SetIndex", [index](NUVIMavletPlayerCusto& c) { return c.SetIndex(index); });
    if (status == E_NOTIMPL) unimplemented_.insert("SetIndex");
  }
  if (seekDisabled) ImGui::EndDisabled();
  layout.Add("progress", LastItem());
  ImGui::SameLine();

  progress_.clear();
  if (showProgress) {
    progress_ = ProgressText(run_.Status().Index(), run_.Status().Duration(), TurnDegrees());
    const float start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(progress_.c_str());
    // The room the text keeps, not its width now.
    WindowLayout::Rect room = LastItem();
    room.w = progressWidth;
    layout.Add("time", room);
    if (ImGui::IsItemHovered())
      Tooltip(Text("ProgressTip", "Time into the turn / its duration, and the angle turned"),
              layout);
    ImGui::SameLine(start + progressWidth + style.ItemSpacing.x);
  }

  const bool optionsDisabled = Disabled("OnSimulationOptions");
  if (optionsDisabled) ImGui::BeginDisabled();
  // A button of the same size as the others, the module's icon drawn on it.
  const bool options = ImGui::Button("##options", ImVec2(optionsWidth, ImGui::GetFrameHeight()));
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
  const float side = ImGui::GetFrameHeight() - style.FramePadding.y * 2;
  if (icon_ != 0) {
    // The UI takes the GL's texture names as its texture ids; the texture's rows run bottom
    // first.
    ImGui::GetWindowDrawList()->AddImage(
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(icon_)),
        ImVec2(centre.x - side / 2, centre.y - side / 2),
        ImVec2(centre.x + side / 2, centre.y + side / 2), ImVec2(0, 1), ImVec2(1, 0),
        ImGui::GetColorU32(ImVec4(1, 1, 1, 1)));
  } else {
    BarIcons::Draw(*ImGui::GetWindowDrawList(), Icon::Settings, centre, ImGui::GetFontSize(),
                   ImGui::GetColorU32(ImGuiCol_Text));
  }
  if (optionsDisabled) ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    Tooltip(Text("SettingsTip", "Turntable settings (o)") +
                (tooltip_.empty() ? "" : "\n" + tooltip_) +
                (optionsDisabled ? "\n" + Text("NotOffered", "not offered by the turntable") : ""),
            layout);
  layout.Add("options", LastItem());
  if (options && !optionsDisabled) pressed.options = true;
  ImGui::End();
  return pressed;
}

}  // namespace nuvhost
