#include "dialog/SettingsDialog.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVVidFraDialog.h"
#include "dialog/DialogControls.h"
#include "session/PanelDriver.h"
#include "session/Session.h"

namespace nuvhost {

namespace {

// The standard buttons in the order a dialog shows them.
constexpr NUVVidFraDialog::StandardButton kStandardButtons[] = {
    NUVVidFraDialog::OK,    NUVVidFraDialog::Yes,  NUVVidFraDialog::No,     NUVVidFraDialog::Apply,
    NUVVidFraDialog::Reset, NUVVidFraDialog::Help, NUVVidFraDialog::Cancel, NUVVidFraDialog::Close,
};

// A compact dialog: half the padding and spacing of the current style. Pushed before Begin, so
// that the title bar is compact too.
class CompactStyle {
 public:
  // The count must match the pushes below, as the destructor pops that many; it is 0 when not
  // compact.
  explicit CompactStyle(bool compact) : pushed_(compact ? 3 : 0) {
    if (!compact) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto half = [](ImVec2 v) { return ImVec2(v.x * 0.5f, v.y * 0.5f); };
    // Each push changes the current style at once, but every line reads a different field, so each
    // value is halved only once.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, half(style.WindowPadding));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, half(style.ItemSpacing));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, half(style.FramePadding));
  }
  ~CompactStyle() { ImGui::PopStyleVar(pushed_); }
  CompactStyle(const CompactStyle&) = delete;
  CompactStyle& operator=(const CompactStyle&) = delete;

 private:
  int pushed_;
};

// The close box of the current window's title bar, where the title bar draws it.
SettingsDialog::Rect CloseBox() {
  // Call this between Begin and End, with the window's style still pushed, or the padding would be
  // the wrong one. With a font size of 13 and padding of 4 by 3, the box is 21 wide, 19 high and
  // starts 21 from the right edge.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float side = ImGui::GetFontSize() + style.FramePadding.x * 2.f;
  const float x = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - style.FramePadding.x * 2.f -
                  ImGui::GetFontSize();
  return {x, ImGui::GetWindowPos().y, side, ImGui::GetFontSize() + style.FramePadding.y * 2.f};
}

// The text of a standard button, from the message catalogue.
std::string StandardText(NUVVidFraDialog::StandardButton button) {
  const std::string name = NUVToolkitAccess::StandardButtonNames(button);
  return NUVMsgCatalogHost::Lookup("NUVVidWidget", name.c_str()).value_or(name);
}

// The row of buttons at the bottom right: the panel's own that end it, then the standard ones,
// all as wide as the widest.
DialogAction ButtonRow(const std::vector<NUVToolkitControlInfo>& controls, unsigned int shown,
                       DialogControls& drawn, DialogControls::Rects& rects) {
  std::vector<std::string> texts;
  for (std::size_t i = DialogControls::RowStart(controls); i < controls.size(); ++i)
    if (controls[i].shown) texts.push_back(controls[i].label);
  const bool own = !texts.empty();
  for (const NUVVidFraDialog::StandardButton button : kStandardButtons)
    if (shown & button) texts.push_back(StandardText(button));
  if (texts.empty()) return {};
  const ImGuiStyle& style = ImGui::GetStyle();
  float width = 0;
  for (const std::string& text : texts)
    width = std::max(width, ImGui::CalcTextSize(text.c_str(), nullptr, true).x);
  width = std::ceil(width + style.FramePadding.x * 2);
  const float row = width * static_cast<float>(texts.size()) +
                    style.ItemSpacing.x * static_cast<float>(texts.size() - 1);
  ImGui::Separator();
  // Right-aligned in the room the rest of the panel takes; a wider row widens the panel.
  const float right = ImGui::GetWindowContentRegionMax().x;
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - row));

  DialogAction action = drawn.DrawRow(controls, width, rects);
  bool first = !own;
  for (const NUVVidFraDialog::StandardButton button : kStandardButtons) {
    if (!(shown & button)) continue;
    if (!first) ImGui::SameLine();
    first = false;
    const std::string id = "StandardButton." + NUVToolkitAccess::StandardButtonNames(button);
    const std::string label = StandardText(button) + "###" + id;
    if (ImGui::Button(label.c_str(), ImVec2(width, 0)) && action.kind == DialogAction::Kind::None) {
      action.kind = DialogAction::Kind::PressStandardButton;
      action.button = button;
    }
    rects.emplace_back(
        id, SettingsDialog::Rect{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y,
                                 ImGui::GetItemRectSize().x, ImGui::GetItemRectSize().y});
  }
  return action;
}

}  // namespace

SettingsDialog::SettingsDialog(Session& session)
    : session_(session), controls_(std::make_unique<DialogControls>()) {}

SettingsDialog::~SettingsDialog() = default;

bool SettingsDialog::IsOpen() const {
  // Only an open session has a panel of its own.
  return session_.Panel() && PanelDriver::OpenPanel();
}

bool SettingsDialog::CloseAsEscape() {
  if (!IsOpen()) return false;
  PanelDriver::Close(NUVToolkitAccess::CloseReason::Escape);
  // Runs the idle work here too, as Draw does after an action.
  NUVApplicationHost::RunIdle();
  return true;
}

std::optional<SettingsDialog::Rect> SettingsDialog::Bounds() const {
  return bounds_;
}

std::vector<std::pair<std::string, SettingsDialog::Rect>> SettingsDialog::ControlRects() const {
  return rects_;
}

bool SettingsDialog::Draw() {
  bounds_.reset();
  rects_.clear();
  wantsFrame_ = false;
  NUVVidFraDialog* panel = IsOpen() ? PanelDriver::OpenPanel() : nullptr;
  if (panel != shown_) {
    controls_->Forget();
    shown_ = panel;
  }
  if (!panel) return false;
  const NUVToolkitWindowInfo info = NUVToolkitAccess::DescribeWindow(panel);
  const std::vector<NUVToolkitControlInfo> controls =
      NUVToolkitAccess::Controls(NUVToolkitAccess::GetContent(panel));

  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (!info.movable) flags |= ImGuiWindowFlags_NoMove;
  // A dialog that is not resizable keeps the size of what it shows.
  if (!info.resizable) flags |= ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
  // Opaque: the turning view behind it would make its text hard to read.
  ImGui::SetNextWindowBgAlpha(1.f);
  // Each time it appears, in the middle of the window.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));

  DialogAction action;
  bool open = true;
  {
    const CompactStyle compact(info.compact);
    // The window's name is its ID, so that a changed title keeps its place.
    const std::string label = info.title + "###" + info.name;
    if (ImGui::Begin(label.c_str(), &open, flags)) {
      action = controls_->Draw(controls, rects_);
      DialogAction pressed = ButtonRow(controls, info.standardButtons, *controls_, rects_);
      if (action.kind == DialogAction::Kind::None) action = std::move(pressed);
    }
    if (ImGui::GetCurrentWindowRead()->Hidden) {
      // Its first frame only measures it: nothing is where it will be seen.
      rects_.clear();
      wantsFrame_ = true;
    } else {
      // Kept inside the window as it shrinks: a panel past its edge could not be reached.
      ImVec2 pos = ImGui::GetWindowPos();
      const ImVec2 size = ImGui::GetWindowSize();
      const ImVec2 kept(std::clamp(pos.x, 0.0f, std::max(0.0f, display.x - size.x)),
                        std::clamp(pos.y, 0.0f, std::max(0.0f, display.y - size.y)));
      if (kept.x != pos.x || kept.y != pos.y) {
        ImGui::SetWindowPos(kept);
        pos = kept;
        rects_.clear();
        wantsFrame_ = true;
      }
      bounds_ = Rect{pos.x, pos.y, size.x, size.y};
      rects_.emplace_back("CloseBox", CloseBox());
    }
    ImGui::End();
  }
  if (!open) action.kind = DialogAction::Kind::Close;

  switch (action.kind) {
    case DialogAction::Kind::None:
      return true;
    case DialogAction::Kind::Enter:
      PanelDriver::Enter(action.name, action.value);
      break;
    case DialogAction::Kind::Raise:
      PanelDriver::Raise(action.name);
      break;
    case DialogAction::Kind::Close:
      PanelDriver::Close(NUVToolkitAccess::CloseReason::Frame);
      break;
    case DialogAction::Kind::PressStandardButton:
      NUVToolkitAccess::PressStandardButton(panel, action.button);
      break;
  }
  NUVApplicationHost::RunIdle();
  wantsFrame_ = true;
  if (IsOpen()) return true;
  bounds_.reset();
  rects_.clear();
  return false;
}

}  // namespace nuvhost
