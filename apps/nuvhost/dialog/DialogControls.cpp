#include "dialog/DialogControls.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace nuvhost {

namespace {

// Widths of value controls, in font heights, so that an auto-sized dialog has a steady size.
constexpr float kFieldWidth = 6.f;
constexpr float kSliderWidth = 12.f;
// A spin box's step, as the user clicks its arrows.
constexpr double kStep = 1.;

SettingsDialog::Rect LastItemRect() {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 size = ImGui::GetItemRectSize();
  return {min.x, min.y, size.x, size.y};
}

// The ImGui label of an item: its text, and an ID made of the control's id only, so that a
// changed text keeps the item.
std::string Label(const std::string& text, const std::string& id) {
  return text + "###" + id;
}

bool HoldsValue(const std::string& kind) {
  return kind == "SpinBox" || kind == "Slider" || kind == "RadioButton" || kind == "CheckBox";
}

// An open group box: its depth, and its place in the rectangles (in the order of the style),
// filled in once what it holds is drawn.
struct OpenBox {
  int depth;
  std::size_t rect;
};

void BeginBox(const std::string& title) {
  ImGui::BeginGroup();
  // Its title and what it holds keep the frame padding from its border, as text in a frame does.
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + style.FramePadding.y);
  ImGui::Indent(style.FramePadding.x);
  ImGui::TextUnformatted(title.c_str());
  ImGui::Indent();
}

void EndBox(const OpenBox& box, DialogControls::Rects& rects) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::Unindent();
  ImGui::Unindent(style.FramePadding.x);
  ImGui::EndGroup();
  ImGui::EndDisabled();
  const ImVec2 pad(style.ItemSpacing.x * 0.5f, style.ItemSpacing.y * 0.5f);
  const ImVec2 min(ImGui::GetItemRectMin().x - pad.x, ImGui::GetItemRectMin().y - pad.y);
  // Boxes reach across the dialog, a nested one short of its holder's edge, so that their
  // right edges line up whatever their contents' widths.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x -
                      pad.x * 2.f * static_cast<float>(box.depth);
  const ImVec2 max(std::max(ImGui::GetItemRectMax().x + pad.x + style.FramePadding.x, right),
                   ImGui::GetItemRectMax().y + pad.y + style.FramePadding.y);
  ImGui::GetWindowDrawList()->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border),
                                      style.FrameRounding);
  rects[box.rect].second = SettingsDialog::Rect{min.x, min.y, max.x - min.x, max.y - min.y};
  // As wide as the box, so that the dialog makes room for its border.
  ImGui::Dummy(
      ImVec2(std::max(0.f, max.x - ImGui::GetCursorScreenPos().x), pad.y + style.FramePadding.y));
}

}  // namespace

void DialogControls::Act(DialogAction action) {
  if (action_.kind == DialogAction::Kind::None) action_ = std::move(action);
}

void DialogControls::Enter(const std::string& property, double value) {
  DialogAction action;
  action.kind = DialogAction::Kind::Enter;
  action.name = property;
  action.value = value;
  Act(std::move(action));
}

DialogAction DialogControls::Draw(const std::vector<NUVToolkitControlInfo>& controls,
                                  Rects& rects) {
  action_ = DialogAction();
  std::vector<OpenBox> boxes;
  const std::size_t end = RowStart(controls);
  for (std::size_t i = 0; i < end; ++i) {
    const NUVToolkitControlInfo& control = controls[i];
    while (!boxes.empty() && boxes.back().depth >= control.depth) {
      EndBox(boxes.back(), rects);
      boxes.pop_back();
    }
    // A hidden group box hides what it holds: none of it is shown.
    if (!control.shown) continue;
    const std::string id =
        control.name.empty() ? control.kind + "#" + std::to_string(i) : control.name;
    if (control.kind == "GroupBox") {
      // A disabled group box disables what it holds.
      ImGui::BeginDisabled(!control.enabled);
      BeginBox(control.label);
      boxes.push_back({control.depth, rects.size()});
      rects.emplace_back(id, SettingsDialog::Rect{});
      continue;
    }
    const bool bound = HoldsValue(control.kind)   ? !control.property.empty()
                       : control.kind == "Button" ? !control.event.empty()
                                                  : true;
    ImGui::BeginDisabled(!control.enabled || !bound);
    DrawOne(control, id, rects);
    ImGui::EndDisabled();
  }
  while (!boxes.empty()) {
    EndBox(boxes.back(), rects);
    boxes.pop_back();
  }
  return std::move(action_);
}

std::size_t DialogControls::RowStart(const std::vector<NUVToolkitControlInfo>& controls) {
  std::size_t start = controls.size();
  while (start > 0) {
    const NUVToolkitControlInfo& control = controls[start - 1];
    // Hidden controls take no place in the row; a box or any other control ends it.
    if (control.depth != 0 || (control.shown && control.kind != "Button")) break;
    --start;
  }
  return start;
}

DialogAction DialogControls::DrawRow(const std::vector<NUVToolkitControlInfo>& controls,
                                     float width, Rects& rects) {
  action_ = DialogAction();
  bool first = true;
  for (std::size_t i = RowStart(controls); i < controls.size(); ++i) {
    const NUVToolkitControlInfo& control = controls[i];
    if (!control.shown) continue;
    if (!first) ImGui::SameLine();
    first = false;
    const std::string id =
        control.name.empty() ? control.kind + "#" + std::to_string(i) : control.name;
    ImGui::BeginDisabled(!control.enabled || control.event.empty());
    if (ImGui::Button(Label(control.label, id).c_str(), ImVec2(width, 0))) {
      DialogAction action;
      action.kind = DialogAction::Kind::Raise;
      action.name = control.event;
      Act(std::move(action));
    }
    ImGui::EndDisabled();
    rects.emplace_back(id, LastItemRect());
  }
  return std::move(action_);
}

void DialogControls::DrawOne(const NUVToolkitControlInfo& control, const std::string& id,
                             Rects& rects) {
  if (control.kind == "SpinBox") {
    DrawSpinBox(control, id, rects);
    return;  // its parts are named there
  }
  if (control.kind == "Slider") {
    DrawSlider(control, id);
  } else if (control.kind == "RadioButton") {
    // A radio button is entered checked; the toolkit unchecks the others of its group.
    if (ImGui::RadioButton(Label(control.label, id).c_str(), control.value != 0))
      Enter(control.property, 1);
  } else if (control.kind == "CheckBox") {
    bool checked = control.value != 0;
    if (ImGui::Checkbox(Label(control.label, id).c_str(), &checked))
      Enter(control.property, checked ? 1 : 0);
  } else if (control.kind == "Button") {
    if (ImGui::Button(Label(control.label, id).c_str())) {
      DialogAction action;
      action.kind = DialogAction::Kind::Raise;
      action.name = control.event;
      Act(std::move(action));
    }
  } else {
    // A label; and a kind this dialog does not know shows its text, so that nothing the style
    // declares is lost.
    ImGui::TextUnformatted(control.label.c_str());
  }
  rects.emplace_back(id, LastItemRect());
}

void DialogControls::DrawSpinBox(const NUVToolkitControlInfo& control, const std::string& id,
                                 Rects& rects) {
  const auto typed = editing_.find(id);
  double value = typed != editing_.end() ? typed->second : control.value;
  ImGui::SetNextItemWidth(kFieldWidth * ImGui::GetFontSize());
  if (ImGui::InputScalar(Label("", id).c_str(), ImGuiDataType_Double, &value, nullptr, nullptr,
                         "%g"))
    editing_[id] = value;
  EnterWhenLeft(control, id);
  rects.emplace_back(id, LastItemRect());

  const ImGuiStyle& style = ImGui::GetStyle();
  const float side = ImGui::GetFrameHeight();
  const struct {
    const char* part;
    const char* text;
    double step;
  } steps[] = {{".down", "-", -kStep}, {".up", "+", kStep}};
  for (const auto& [part, text, step] : steps) {
    ImGui::SameLine(0, style.ItemInnerSpacing.x);
    ImGui::PushButtonRepeat(true);
    // A step enters from the value shown, within the limits as the toolkit bounds it.
    if (ImGui::Button(Label(text, id + part).c_str(), ImVec2(side, side)))
      Enter(control.property, control.value + step);
    ImGui::PopButtonRepeat();
    rects.emplace_back(id + part, LastItemRect());
  }
}

void DialogControls::DrawSlider(const NUVToolkitControlInfo& control, const std::string& id) {
  const auto dragged = editing_.find(id);
  double value = dragged != editing_.end() ? dragged->second : control.value;
  ImGui::SetNextItemWidth(kSliderWidth * ImGui::GetFontSize());
  const std::string label = Label("", id);
  bool moved;
  if (std::isfinite(control.minimum) && std::isfinite(control.maximum)) {
    moved = ImGui::SliderScalar(label.c_str(), ImGuiDataType_Double, &value, &control.minimum,
                                &control.maximum, "%.3g");
  } else {
    // Without both limits there is no track: dragging changes the value.
    const double* minimum = std::isfinite(control.minimum) ? &control.minimum : nullptr;
    const double* maximum = std::isfinite(control.maximum) ? &control.maximum : nullptr;
    moved = ImGui::DragScalar(label.c_str(), ImGuiDataType_Double, &value, 1.f, minimum, maximum,
                              "%.3g");
  }
  if (moved) editing_[id] = value;
  EnterWhenLeft(control, id);
}

void DialogControls::EnterWhenLeft(const NUVToolkitControlInfo& control, const std::string& id) {
  if (!ImGui::IsItemDeactivated()) return;
  const auto edited = editing_.find(id);
  if (edited == editing_.end()) return;
  if (ImGui::IsItemDeactivatedAfterEdit()) Enter(control.property, edited->second);
  editing_.erase(edited);
}

}  // namespace nuvhost
