#include "window/HelpOverlay.h"

#include <imgui.h>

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
