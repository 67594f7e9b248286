/*
 * Shows the open settings panel as a Dear ImGui window, built afresh from the toolkit's
 * description of its controls on each Draw. Edits go straight back to the panel's content as
 * property values or events, and the application host's idle work runs after the window is
 * finished. Draw also refills the rectangles that Bounds and ControlRects return, so those
 * describe the latest Draw.
 */
#include "dialog/SettingsDialog.h"

#include <imgui.h>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "session/PanelDriver.h"
#include "session/Session.h"

namespace nuvhost {

namespace {

// Reads the item submitted last, so it has to follow its widget directly; corners (10, 20) and
// (130, 40) give x 10, y 20, w 120, h 20.
SettingsDialog::Rect LastItem() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

}  // namespace

SettingsDialog::SettingsDialog(Session& /*session*/) {}

bool SettingsDialog::IsOpen() const {
  return PanelDriver::OpenPanel() != nullptr;
}

bool SettingsDialog::CloseAsEscape() {
  NUVVidFraDialog* panel = PanelDriver::OpenPanel();
  if (!panel) return false;
  NUVToolkitAccess::CloseWindow(panel, NUVToolkitAccess::CloseReason::Escape);
  NUVApplicationHost::RunIdle();
  return true;
}

bool SettingsDialog::Draw() {
  // Cleared before the early return, so no rectangles of a closed panel remain.
  bounds_.reset();
  controls_.clear();
  NUVVidFraDialog* panel = PanelDriver::OpenPanel();
  NUVVidWidget* widget = panel ? NUVToolkitAccess::GetContent(panel) : nullptr;
  if (!widget) return false;
  const NUVToolkitWindowInfo info = NUVToolkitAccess::DescribeWindow(panel);
  bool open = true;
  ImGui::SetNextWindowPos(ImVec2(40, 40), ImGuiCond_FirstUseEver);
  // ImGui takes the window's identity from "###settings" alone, so a changed title keeps its
  // position.
  ImGui::Begin((info.title + "###settings").c_str(), &open, ImGuiWindowFlags_AlwaysAutoResize);
  for (const NUVToolkitControlInfo& control : NUVToolkitAccess::Controls(widget)) {
    if (!control.shown || control.kind == "GroupBox") continue;
    ImGui::PushID(control.name.c_str());
    if (control.kind == "SpinBox" || control.kind == "Slider") {
      float value = static_cast<float>(control.value);
      ImGui::SetNextItemWidth(120);
      // True only on Enter, so a half-typed number never reaches the panel.
      if (ImGui::InputFloat(control.label.c_str(), &value, 0, 0, "%g",
                            ImGuiInputTextFlags_EnterReturnsTrue))
        NUVToolkitAccess::SetProperty(widget, control.property, value);
    } else if (control.kind == "RadioButton" || control.kind == "CheckBox") {
      if (ImGui::RadioButton(control.label.c_str(), control.value != 0))
        NUVToolkitAccess::SetProperty(widget, control.property, 1);
    } else if (control.kind == "Button") {
      if (ImGui::Button(control.label.c_str())) NUVToolkitAccess::RaiseEvent(widget, control.event);
    } else {
      ImGui::TextUnformatted(control.label.c_str());
    }
    if (!control.name.empty()) controls_.emplace_back(control.name, LastItem());
    ImGui::PopID();
  }
  const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  bounds_ = Rect{at.x, at.y, size.x, size.y};
  ImGui::End();
  NUVApplicationHost::RunIdle();
  // The idle work may have closed or replaced the panel, so the close box acts only on the one
  // drawn.
  if (!open && PanelDriver::OpenPanel() == panel) {
    NUVToolkitAccess::CloseWindow(panel, NUVToolkitAccess::CloseReason::Frame);
    NUVApplicationHost::RunIdle();
  }
  return PanelDriver::OpenPanel() != nullptr;
}

std::optional<SettingsDialog::Rect> SettingsDialog::Bounds() const {
  return bounds_;
}

std::vector<std::pair<std::string, SettingsDialog::Rect>> SettingsDialog::ControlRects() const {
  return controls_;
}

}  // namespace nuvhost
