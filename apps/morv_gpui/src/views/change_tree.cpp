#include "views/change_tree.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "morv_core/paths.hpp"
#include "ui/text.hpp"
#include "views/draw.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

// The path's ordinary components: "", "." and ".." parts are skipped.
std::vector<std::string> normal_components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") out.push_back(std::move(part));
    start = end + 1;
  }
  return out;
}

}  // namespace

ChangeTreeDir build_change_tree(const std::vector<morv_git::ChangedFile>& changes) {
  ChangeTreeDir root;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::vector<std::string> parts = normal_components(changes[i].path);
    ChangeTreeDir* dir = &root;
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) dir = &dir->dirs[parts[p]];
    dir->files.push_back(i);
  }
  return root;
}

char change_letter(morv_git::ChangeKind kind) {
  using K = morv_git::ChangeKind;
  switch (kind) {
    case K::added:
      return 'A';
    case K::modified:
      return 'M';
    case K::deleted:
      return 'D';
    case K::renamed:
      return 'R';
    case K::copied:
      return 'C';
    case K::type_changed:
      return 'T';
    case K::unmerged:
      return 'U';
    case K::untracked:
      return '?';
  }
  return '?';
}

ui::Color32 change_colour(morv_git::ChangeKind kind) {
  using K = morv_git::ChangeKind;
  switch (kind) {
    case K::added:
      return colour::kSuccess;
    case K::modified:
    case K::type_changed:
      return colour::kAttention;
    case K::deleted:
    case K::unmerged:
      return colour::kDanger;
    case K::renamed:
    case K::copied:
      return colour::kAccent;
    case K::untracked:
      return colour::kMutedText;
  }
  return colour::kMutedText;
}

std::string change_display_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    return path.empty() ? "file" : morv_git::display_path(path);
  }
  return morv_git::display_path(last);
}

std::string change_path_text(const morv_git::ChangedFile& file, std::string_view gap) {
  std::string text = morv_git::display_path(file.path);
  if (file.old_path) {
    text = morv_git::display_path(*file.old_path) + std::string(gap) + "\u2192" + std::string(gap) +
           text;
  }
  return text;
}

std::optional<std::string> draw_change_tree(const ui::Context& ctx, const ChangeTreeDir& dir,
                                            const std::vector<morv_git::ChangedFile>& changes,
                                            const std::string& parent, int depth,
                                            const std::optional<std::string>& selected,
                                            std::set<std::string>& collapsed) {
  const float indent = 14.0f * static_cast<float>(depth);
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* name_font = ctx.fonts().get(ui::Family::Proportional, 12);
  std::optional<std::string> picked;

  for (const auto& [name, child] : dir.dirs) {
    const std::string path = parent.empty() ? name : parent + "/" + name;
    ImGui::PushID(path.c_str());
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool clicked = ImGui::InvisibleButton("##dir", ImVec2(width, 24));
    const bool hovered = ImGui::IsItemHovered();
    const ImRect row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::PopID();
    if (hovered) {
      list->AddRectFilled(row.Min + ImVec2(4, 1), row.Max - ImVec2(4, 1),
                          ui::to_imgui(colour::kMenuHoverFill), 5);
    }
    if (clicked) {
      if (!collapsed.erase(path)) collapsed.insert(path);
    }
    const bool folded = collapsed.contains(path);
    paint_chevron(list, ImVec2(row.Min.x + indent + 14, row.GetCenter().y), folded,
                  colour::kDescriptionText);
    paint_truncated_text(ctx, ImRect(row.Min.x + indent + 24, row.Min.y, row.Max.x - 8, row.Max.y),
                         morv_git::display_path(name), name_font,
                         hovered ? colour::kBrightText : colour::kMutedText, HAlign::Left);
    if (!folded && !picked) {
      picked = draw_change_tree(ctx, child, changes, path, depth + 1, selected, collapsed);
    }
  }

  ImFont* letter_font = ctx.fonts().get(ui::Family::Monospace, 10);
  for (const std::size_t i : dir.files) {
    if (i >= changes.size()) continue;
    const morv_git::ChangedFile& file = changes[i];
    ImGui::PushID(static_cast<int>(i));
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool clicked = ImGui::InvisibleButton("##file", ImVec2(width, 25));
    const bool hovered = ImGui::IsItemHovered();
    const ImRect row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::PopID();
    const bool is_selected = selected && morv_core::lexically_equal_paths(*selected, file.path);
    if (is_selected || hovered) {
      list->AddRectFilled(
          row.Min + ImVec2(4, 1), row.Max - ImVec2(4, 1),
          ui::to_imgui(is_selected ? colour::kSelectedTabFill : colour::kMenuHoverFill), 5);
    }
    const char letter[2] = {change_letter(file.kind), '\0'};
    const float lw = ui::text_width(letter_font, letter);
    list->AddText(letter_font, ui::font_size(letter_font),
                  ImVec2(row.Min.x + indent + 14 - lw * 0.5f,
                         row.GetCenter().y - ui::line_height(letter_font) * 0.5f),
                  ui::to_imgui(change_colour(file.kind)), letter);
    paint_truncated_text(ctx, ImRect(row.Min.x + indent + 26, row.Min.y, row.Max.x - 8, row.Max.y),
                         change_display_name(file.path), name_font,
                         is_selected ? colour::kBrightText : colour::kMenuText, HAlign::Left);
    if (hovered) {
      const std::string tip = change_path_text(file, " ");
      ImGui::SetTooltip("%s", tip.c_str());
    }
    if (clicked) picked = file.path;
  }
  return picked;
}

}  // namespace morv_native
