#include "window/PlayerBar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "NUVIMavletPlayerCusto.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "player/PlayerRun.h"
#include "player/StatusLine.h"
#include "player/TurnDuration.h"

namespace nuvhost {

namespace {

using Action = PlayerActions::Action;

WindowLayout::Rect LastItem() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

// The component's call behind each action, by which an E_NOTIMPL answer disables its button.
const char* CallOf(Action action) {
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
  return ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().WindowPadding.y;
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
  // The speed buttons change what the editor shows.
  if (action == Action::SpeedDown || action == Action::SpeedUp) RefreshEditor();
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

bool PlayerBar::Button(const char* name, const char* label, const char* call, const char* tooltip,
                       WindowLayout& layout, float width) {
  const bool disabled = call && Disabled(call);
  if (disabled) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(label, ImVec2(width, 0));
  if (disabled) ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s%s", tooltip, disabled ? " (not offered by the turntable)" : "");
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

  const auto button = [&](const char* name, const char* label, Action action, const char* tooltip,
                          float width = 0) {
    if (Button(name, label, CallOf(action), tooltip, layout, width)) pressed.action = action;
  };
  button("begin", "|<<", Action::GoToBegin, "Go to the beginning");
  button("step-backward", "|<", Action::StepBackward, "Step backward");
  button("play-backward", "<", Action::PlayBack, "Play backward");
  const bool playing = run_.Status().Playing();
  // Named for what it does now, so that the layout tells the state too.
  button(playing ? "pause" : "play", playing ? "||###play" : ">###play",
         playing ? Action::Pause : Action::Play, playing ? "Pause" : "Play");
  button("step-forward", ">|", Action::StepForward, "Step forward");
  button("end", ">>|", Action::GoToEnd, "Go to the end");
  button("slower", "-", Action::SpeedDown, "Slower");
  button("faster", "+", Action::SpeedUp, "Faster");
  const std::string loop = StatusLine::LoopName(run_.Status().LoopMode());
  // The label changes with the mode; the ID and the width stay, so that the bar's other controls
  // do not move with it.
  float loopWidth = 0;
  for (const int mode : {1, 2, 3})
    loopWidth = std::max(loopWidth, ImGui::CalcTextSize(StatusLine::LoopName(mode).c_str()).x);
  button("loop", (loop + "###loop").c_str(), Action::NextLoopMode,
         "Loop mode: once, loop or back and forth",
         loopWidth + ImGui::GetStyle().FramePadding.x * 2);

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
    ImGui::SetTooltip("Duration of a turn, %d to %d whole seconds: Enter sets it", range.first,
                      range.second);
  }
  layout.Add("duration", LastItem());
  if (entered && !editorDisabled) EnterEditor();
  // Read again each frame it is not edited: the turntable says nothing when the panel, the
  // speed buttons or its stored settings change the duration.
  if (!editorActive_ && !entered) RefreshEditor();
  ImGui::SameLine();
  ImGui::TextUnformatted("s");
  ImGui::SameLine();

  // The options button at the right end, the slider between: in a narrow window its percentage
  // goes first, then it narrows down to its least, which the window's least width keeps.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float optionsWidth = ImGui::GetFrameHeight() + style.FramePadding.x * 2;
  const float sliderWidth = ImGui::GetContentRegionAvail().x - optionsWidth - style.ItemSpacing.x;
  const float leastSlider = ImGui::GetFrameHeight() * 4;
  const float textSlider =
      ImGui::CalcTextSize("100 %").x + style.FramePadding.x * 2 + style.GrabMinSize * 2;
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

  const bool optionsDisabled = Disabled("OnSimulationOptions");
  if (optionsDisabled) ImGui::BeginDisabled();
  const float side = ImGui::GetFrameHeight() - ImGui::GetStyle().FramePadding.y * 2;
  const bool options =
      icon_ != 0
          // The UI takes the GL's texture names as its texture ids.
          // NOLINTNEXTLINE(performance-no-int-to-ptr)
          ? ImGui::ImageButton(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(icon_)),
                               ImVec2(side, side),
                               // The texture's rows run bottom first.
                               ImVec2(0, 1), ImVec2(1, 0))
          : ImGui::Button("...");
  if (optionsDisabled) ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tooltip_.empty() ? "Settings" : tooltip_.c_str());
  layout.Add("options", LastItem());
  if (options && !optionsDisabled) pressed.options = true;
  ImGui::End();
  return pressed;
}

}  // namespace nuvhost
