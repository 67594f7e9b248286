/*
 * Draws a modeless file chooser anew each frame from state kept between frames. Open sets that
 * state and List fills the entries of one folder; Draw then shows them and hands back a file in
 * the frame it is picked. Double clicks, Enter and the Open button all go through Choose, which
 * either lists another folder or closes the chooser and returns a path. The text in typed_ is
 * shared by the lists and the field, so a click in a list fills the field.
 */
#include "window/FileBrowser.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/ErrorWords.h"
#include "core/ModelFormats.h"

namespace nuvhost {

namespace {

// Measures the item submitted last, so it must be called straight after the control it is meant
// for.
WindowLayout::Rect ItemRect() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

}  // namespace

void FileBrowser::Open(const std::string& folder, std::vector<std::string> recent) {
  open_ = true;
  focus_ = true;
  // Those gone since are not offered.
  recent_.clear();
  for (std::string& model : recent) {
    std::error_code error;
    if (std::filesystem::exists(model, error)) recent_.push_back(std::move(model));
  }
  typed_[0] = '\0';
  std::error_code error;
  const std::string start = !folder.empty() && std::filesystem::is_directory(folder, error)
                                ? folder
                                : std::filesystem::current_path(error).string();
  List(start);
}

void FileBrowser::List(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Makes the path absolute and folds "." and ".." by text alone, without resolving links:
  // "/a/./b/../c" becomes "/a/c".
  fs::path path = fs::absolute(folder, error).lexically_normal();
  // "/a/b/" and "/a/b" are one folder.
  if (path.has_parent_path() && path.filename().empty()) path = path.parent_path();
  std::vector<Entry> entries;
  // The error_code forms keep an unreadable folder from throwing. A failure, at the start or
  // midway, ends the loop and is reported below.
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A separate error, so that one entry whose kind cannot be read counts as a file instead of
    // ending the listing.
    std::error_code kind;
    const bool isFolder = it->is_directory(kind);
    if (isFolder || all_ || ModelFormats::IsModelName(name)) entries.push_back({name, isFolder});
  }
  if (error) {
    problem_ = ErrorWords::Printable(path.string() + ": " + error.message());
    // The folder shown stays.
    if (!folder_.empty()) return;
  } else {
    problem_.clear();
  }
  // Folders come first, then names by byte value, so "Zoo" stands before "apple".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.folder != b.folder ? a.folder : a.name < b.name;
  });
  folder_ = path.string();
  entries_ = std::move(entries);
}

// Relative names start from the folder shown: with "/models" listed, "../cars/a" gives "/cars/a".
// An absolute path, such as a recent model's, ignores that folder.
std::optional<std::string> FileBrowser::Choose(const std::string& name) {
  if (name.empty()) return std::nullopt;
  namespace fs = std::filesystem;
  fs::path path(name);
  if (path.is_relative()) path = fs::path(folder_) / path;
  std::error_code error;
  if (fs::is_directory(path, error)) {
    List(path.string());
    typed_[0] = '\0';
    focus_ = true;
    return std::nullopt;
  }
  // A file that cannot be read is the player's to say: it says why in its note.
  open_ = false;
  return path.lexically_normal().string();
}

std::optional<std::string> FileBrowser::Draw(float width, float height, WindowLayout& layout) {
  if (!open_) return std::nullopt;
  std::optional<std::string> chosen;
  const ImGuiStyle& style = ImGui::GetStyle();
  // Place and size are set only when the chooser appears, so the user can move and resize it
  // afterwards.
  ImGui::SetNextWindowPos(ImVec2(width / 2, height / 2), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  // Takes 70% of the width, but at least 420 pixels or all there is: 1000 gives 700, 500 gives 420
  // and 300 gives 300.
  ImGui::SetNextWindowSize(ImVec2(std::max(width * 0.7f, std::min(width, 420.f)),
                                  std::max(height * 0.75f, std::min(height, 300.f))),
                           ImGuiCond_Appearing);
  ImGui::SetNextWindowBgAlpha(1.0f);
  bool keep = true;
  if (focus_) ImGui::SetNextWindowFocus();
  if (!ImGui::Begin("Open a model##browser", &keep,
                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    // ImGui wants End even when Begin returns false.
    ImGui::End();
    open_ = keep;
    return std::nullopt;
  }
  if (ImGui::Button("Up")) List(std::filesystem::path(folder_).parent_path().string());
  layout.Add("browser/up", ItemRect());
  ImGui::SameLine();
  ImGui::TextUnformatted(ErrorWords::Printable(folder_).c_str());
  if (ImGui::Checkbox("All files", &all_)) List(folder_);
  layout.Add("browser/all", ItemRect());
  if (!problem_.empty()) ImGui::TextColored(ImVec4(1.f, 0.5f, 0.4f, 1.f), "%s", problem_.c_str());

  // Room for the path field and the button row; the lists take it as a negative height, which
  // leaves that much free below them.
  const float footer = ImGui::GetFrameHeightWithSpacing() * 2 + style.ItemSpacing.y;
  const float recentWidth = recent_.empty() ? 0.f : ImGui::GetContentRegionAvail().x * 0.35f;
  if (!recent_.empty()) {
    ImGui::BeginChild("##recent", ImVec2(recentWidth, -footer), true);
    ImGui::TextDisabled("Recent");
    for (std::size_t i = 0; i < recent_.size(); ++i) {
      // The "##r" suffix is not displayed but keeps the ImGui IDs apart when two recent models
      // share a file name.
      const std::string shown =
          ErrorWords::Printable(std::filesystem::path(recent_[i]).filename().string()) + "##r" +
          std::to_string(i);
      if (ImGui::Selectable(shown.c_str(), false, ImGuiSelectableFlags_AllowDoubleClick)) {
        // The full path goes into the field, so Open finds the model whatever folder is listed.
        std::snprintf(typed_, sizeof typed_, "%s", recent_[i].c_str());
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) chosen = Choose(recent_[i]);
      }
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", ErrorWords::Printable(recent_[i]).c_str());
      layout.Add("browser/recent/" + std::to_string(i), ItemRect());
    }
    ImGui::EndChild();
    ImGui::SameLine();
  }
  ImGui::BeginChild("##entries", ImVec2(0, -footer), true);
  // Choose may replace entries_ through List in mid-loop, which would leave the loop's references
  // dangling.
  const std::vector<Entry> entries = entries_;  // a double click on a folder lists another
  for (const Entry& entry : entries) {
    const std::string shown = ErrorWords::Printable(entry.name) + (entry.folder ? "/" : "");
    const bool selected = entry.name == typed_;
    if (ImGui::Selectable(shown.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
      std::snprintf(typed_, sizeof typed_, "%s", entry.name.c_str());
      // Once a file is chosen in a frame, later controls leave it alone, so a frame returns at
      // most one.
      if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !chosen)
        chosen = Choose(entry.name);
    }
    layout.Add("browser/entry/" + entry.name, ItemRect());
  }
  if (entries.empty()) ImGui::TextDisabled("%s", all_ ? "(empty)" : "(no model files here)");
  ImGui::EndChild();

  ImGui::SetNextItemWidth(-1);
  // The focus request applies to the next widget, so it must stay directly before the field. It is
  // cleared at once, or the field would take the keyboard back every frame.
  if (focus_) {
    ImGui::SetKeyboardFocusHere();
    focus_ = false;
  }
  if (ImGui::InputTextWithHint("##path", "file name or path", typed_, sizeof typed_,
                               ImGuiInputTextFlags_EnterReturnsTrue) &&
      !chosen)
    chosen = Choose(typed_);
  layout.Add("browser/path", ItemRect());
  // Both buttons take their width from "Cancel", which lets the next line set the pair flush
  // right.
  const float button = ImGui::CalcTextSize("Cancel").x + style.FramePadding.x * 4;
  ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - button * 2 - style.ItemSpacing.x);
  ImGui::BeginDisabled(typed_[0] == '\0');
  if (ImGui::Button("Open", ImVec2(button, 0)) && !chosen) chosen = Choose(typed_);
  ImGui::EndDisabled();
  layout.Add("browser/open", ItemRect());
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(button, 0))) keep = false;
  layout.Add("browser/cancel", ItemRect());
  // Escape while the chooser has the keyboard: the player does not see it.
  if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    keep = false;
  const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  layout.Add("browser", {position.x, position.y, size.x, size.y});
  ImGui::End();
  // Only ever closes: Choose may already have cleared open_ in this frame, and copying keep over
  // it would open the chooser again.
  if (!keep) open_ = false;
  return chosen;
}

}  // namespace nuvhost
