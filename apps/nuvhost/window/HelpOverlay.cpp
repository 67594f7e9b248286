#include "window/HelpOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <span>
#include <string>

#include "core/WindowBindings.h"

namespace nuvhost {

void HelpOverlay::Draw(float width, float height, WindowLayout& layout) const {
  if (!open_) return;
  ImGui::SetNextWindowPos(ImVec2(width / 2, height / 2), 0, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::Begin("##help", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav);
  // It takes no input, so it cannot scroll: in a small window its text gets smaller instead,
  // so that every row shows above the bar and within the window.
  // Measured at the full size (the window keeps the scale of its last frame).
  ImGui::SetWindowFontScale(1.f);
  const ImGuiStyle& style = ImGui::GetStyle();
  float inputs = 0, does = 0;
  const std::span<const WindowBindings::Binding> bindings = WindowBindings::All();
  for (const WindowBindings::Binding& binding : bindings) {
    inputs = std::max(inputs, ImGui::CalcTextSize(binding.input).x);
    does = std::max(does, ImGui::CalcTextSize(binding.does).x);
  }
  // The text shrinks, the paddings stay: the title and a row per binding, each a line and its
  // cell's padding.
  const float lines = static_cast<float>(bindings.size()) + 1;
  const float margin = 8.f;
  const float fixedHeight = lines * style.CellPadding.y * 2 + style.ItemSpacing.y * 3 +
                            style.WindowPadding.y * 2 + margin;
  const float fixedWidth = style.CellPadding.x * 4 + style.WindowPadding.x * 2 + margin;
  const float scale = std::min({1.f, (height - fixedHeight) / (lines * ImGui::GetTextLineHeight()),
                                (width - fixedWidth) / (inputs + does)});
  if (scale < 1.f) ImGui::SetWindowFontScale(std::max(scale, 0.3f));
  ImGui::TextUnformatted("Keys and mouse");
  ImGui::Separator();
  if (ImGui::BeginTable("##bindings", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (const WindowBindings::Binding& binding : WindowBindings::All()) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      const ImVec2 start = ImGui::GetCursorScreenPos();
      ImGui::TextUnformatted(binding.input);
      ImGui::TableSetColumnIndex(1);
      ImGui::TextUnformatted(binding.does);
      const ImVec2 end = ImGui::GetItemRectMax();
      layout.Add(std::string("help/") + binding.input,
                 {start.x, start.y, end.x - start.x, end.y - start.y});
    }
    ImGui::EndTable();
  }
  const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  layout.Add("help", {position.x, position.y, size.x, size.y});
  ImGui::End();
}

}  // namespace nuvhost
