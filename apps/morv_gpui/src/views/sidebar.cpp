// The sidebar column: the search strip (which also moves the window), the
// project list with its headers and project menus, and the toolbar at its
// foot. Thread rows are drawn under each expanded header.
//
// Sections:
//   1. Icons, icon buttons and tooltips.
//   2. The column: `draw_sidebar`.
//   3. One project: its header, its menu and its block.
//   4. The toolbar at the foot: `draw_sidebar_toolbar`.
#include "views/sidebar.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cmath>

#include "ui/area.hpp"
#include "ui/item_id.hpp"
#include "ui/panels.hpp"
#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "ui/titlebar_gesture.hpp"
#include "views/draw.hpp"
#include "views/palette.hpp"
#include "views/sidebar_rules.hpp"
#include "views/thread_rows_view.hpp"

namespace morv_native {

namespace {

// ---- 1. Icons, icon buttons and tooltips.

constexpr float kStrip = 32;
constexpr float kStroke = 1.35f;

void paint_magnifier(ImDrawList* list, ImVec2 icon_centre) {
  const ImVec2 c = icon_centre - ImVec2(1, 1);
  // As many sides as keep it within a third of a pixel of a circle.
  list->AddCircle(c, 4.2f, ui::to_imgui(colour::kDescriptionText), 0, kStroke);
  ui::add_line(list, c + ImVec2(3.1f, 3.1f), c + ImVec2(6, 6),
               ui::to_imgui(colour::kDescriptionText), kStroke);
}

struct IconButton {
  bool clicked = false;
  bool hovered = false;
  ImRect rect;
};

// `scope`, when given, makes `id` one of that project's.
IconButton icon_button(const char* id, ImVec2 centre, ImVec2 size,
                       const morv_core::Uuid* scope = nullptr) {
  ImGui::SetCursorScreenPos(centre - size * 0.5f);
  IconButton b;
  b.clicked = scope ? ui::invisible_button(*scope, id, size) : ImGui::InvisibleButton(id, size);
  b.hovered = ImGui::IsItemHovered();
  b.rect = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  return b;
}

void tooltip(const char* text) {
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text);
  ImGui::EndTooltip();
}

ImVec2 anchor_or(const ui::Context& ctx, ImVec2 fallback) {
  return ctx.input().pointer.value_or(fallback);
}

void draw_project(const ui::Context& ctx, const morv_core::ProjectSnapshot& ps,
                  const SidebarInputs& in);

}  // namespace

// ---- 2. The column.

void draw_sidebar(const ui::Context& ctx, const ImRect& rect, const SidebarInputs& in) {
  const morv_core::RuntimeSnapshot& snapshot = in.snapshot;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImDrawList* list = ImGui::GetWindowDrawList();

  // Top strip: the search box, right of the room kept for window buttons.
  const ImRect strip(rect.Min, ImVec2(rect.Max.x, rect.Min.y + kStrip));
  list->AddRectFilled(strip.Min, strip.Max, ui::to_imgui(colour::kWindowBackground));
  ui::add_line(list, ImVec2(strip.Min.x, strip.Max.y - 0.5f),
               ImVec2(strip.Max.x, strip.Max.y - 0.5f), ui::to_imgui(colour::kBorder));
  ui::handle_titlebar_gesture(ctx, ui::sense_area("##sidebar-top", strip));
  {
    const float x = strip.Min.x + 82;
    paint_magnifier(list, ImVec2(x + 8, strip.GetCenter().y));
    ImFont* font = ctx.fonts().get(ui::Family::Proportional, 13);
    ImGui::PushFont(font);
    // No frame: neither a fill nor the border the style gives fields.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 3));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kBrightText));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, ui::to_imgui(colour::kMutedText));
    const float field_x = x + 16 + 6;
    const float height = ui::line_height(font) + 6;
    ImGui::SetCursorScreenPos(ImVec2(field_x, strip.GetCenter().y - height * 0.5f));
    ImGui::SetNextItemWidth(std::max(strip.Max.x - field_x - 10, 0.0f));
    ImGui::InputTextWithHint("##project-search", "Search projects…", &in.state.project_filter);
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
    ImGui::PopFont();
  }

  // The list, then the toolbar under it.
  const float list_height = std::max(rect.GetHeight() - kStrip - kStrip, 0.0f);
  ImGui::SetCursorScreenPos(ImVec2(rect.Min.x, strip.Max.y));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::BeginChild("##project-list", ImVec2(rect.GetWidth(), list_height), false);
  ImGui::PopStyleVar();
  bool first = true;
  for (const auto& project : snapshot.projects) {
    if (!project_matches(project, in.filter)) continue;
    ImDrawList* child_list = ImGui::GetWindowDrawList();
    if (!first) {
      ImGui::Dummy(ImVec2(0, 5));
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const float w = ImGui::GetContentRegionAvail().x;
      ImGui::Dummy(ImVec2(w, 1));
      ui::add_line(child_list, ImVec2(at.x + 8, at.y + 0.5f), ImVec2(at.x + w - 8, at.y + 0.5f),
                   ui::to_imgui(colour::kListSeparator));
      ImGui::Dummy(ImVec2(0, 5));
    }
    first = false;
    const float top = ImGui::GetCursorScreenPos().y;
    draw_project(ctx, project, in);
    const float used = ImGui::GetCursorScreenPos().y - top;
    if (used < 40) ImGui::Dummy(ImVec2(0, std::round((40 - used) * 32) / 32));
  }
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::EndChild();
  ImGui::PopStyleColor();

  draw_sidebar_toolbar(ctx, ImVec2(rect.Min.x, rect.Max.y - kStrip), true, rect.GetWidth(),
                       in.state, in.requests);
  ImGui::PopStyleVar();
}

// ---- 3. One project: its header, its menu and its block.

namespace {

// The header row of one project as drawn this frame, with its buttons.
struct ProjectHeader {
  ImRect row;
  bool clicked = false;
  bool hovered = false;
  IconButton add;
  IconButton menu;
};

// The project's name and, right-aligned, its badge, sharing the row.
void paint_project_title(const ui::Context& ctx, const morv_core::ProjectSnapshot& ps,
                         const ImRect& row) {
  ImFont* title_font = ctx.fonts().get(ui::Family::Proportional, 14);
  ImFont* badge_font = ctx.fonts().get(ui::Family::Monospace, 11);
  const std::string badge = project_badge(ps);
  const float badge_end = row.Max.x - 57, title_start = row.Min.x + 26;
  const float space = std::max(std::max(badge_end - title_start, 0.0f) - 6, 0.0f);
  const float name_width = text_width_no_wrap(ctx, ps.project.name, title_font);
  const float badge_width = text_width_no_wrap(ctx, badge, badge_font);
  const float badge_w = badge_share(space, name_width, badge_width);
  const float badge_start = badge_end - badge_w;
  paint_truncated_text(
      ctx, ImRect(title_start, row.Min.y, std::max(badge_start - 6, title_start), row.Max.y),
      ps.project.name, name_width, title_font, colour::kBrightText, HAlign::Left);
  paint_truncated_text(ctx, ImRect(badge_start, row.Min.y, badge_end, row.Max.y), badge,
                       badge_width, badge_font, colour::kDescriptionText, HAlign::Right);
}

// The "+" and "…" buttons at the row's right end, lit while hovered (the
// "…" also while its menu is open).
void paint_header_buttons(ImDrawList* list, const ProjectHeader& header, bool menu_open) {
  const auto paint_button_back = [&](const IconButton& b, bool lit) {
    if (lit) list->AddRectFilled(b.rect.Min, b.rect.Max, ui::to_imgui(colour::kIconButtonHover), 4);
  };
  paint_button_back(header.add, header.add.hovered);
  paint_button_back(header.menu, header.menu.hovered || menu_open);
  {
    const ImVec2 c = header.add.rect.GetCenter();
    const ImU32 col = ui::to_imgui(header.add.hovered ? colour::kBrightText : colour::kMutedText);
    ui::add_line(list, c - ImVec2(4, 0), c + ImVec2(4, 0), col, kStroke);
    ui::add_line(list, c - ImVec2(0, 4), c + ImVec2(0, 4), col, kStroke);
  }
  {
    const ImVec2 c = header.menu.rect.GetCenter();
    const ImU32 col = ui::to_imgui(header.menu.hovered ? colour::kBrightText : colour::kMutedText);
    for (const float dx : {-4.0f, 0.0f, 4.0f}) ui::add_disc(list, c + ImVec2(dx, 0), 1.2f, col);
  }
}

// Draws the header row at the cursor; leaves the cursor under it.
ProjectHeader project_header(const ui::Context& ctx, const morv_core::ProjectSnapshot& ps,
                             SidebarState& state, bool collapsed, bool menu_open) {
  const morv_core::Project& project = ps.project;
  const bool git = project.kind == morv_core::ProjectKind::Git;
  ImDrawList* list = ImGui::GetWindowDrawList();
  ProjectHeader header;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  header.row = ImRect(origin, origin + ImVec2(ImGui::GetContentRegionAvail().x, kStrip));
  const ImRect& row = header.row;
  header.clicked = ui::invisible_button(project.id.uuid(), "##header", row.GetSize());
  header.hovered = ImGui::IsItemHovered();
  ImGui::SetItemAllowOverlap();
  if (state.scroll_to_project == project.id) {
    ImGui::SetScrollHereY(0.5f);
    state.scroll_to_project.reset();
  }
  const ImVec2 after_header = ImGui::GetCursorScreenPos();
  const float yc = row.GetCenter().y;

  if (header.hovered)
    list->AddRectFilled(row.Min + ImVec2(4, 1), row.Max - ImVec2(4, 1),
                        ui::to_imgui(colour::kMenuHoverFill), 6);
  paint_chevron(list, ImVec2(row.Min.x + 17, yc), collapsed, colour::kDescriptionText);
  paint_project_title(ctx, ps, row);

  header.add = icon_button("add", ImVec2(row.Max.x - 42, yc), ImVec2(22, 22), &project.id.uuid());
  header.menu = icon_button("menu", ImVec2(row.Max.x - 18, yc), ImVec2(22, 22), &project.id.uuid());
  paint_header_buttons(list, header, menu_open);
  if (header.add.hovered) {
    tooltip(git ? "New worktree" : "New thread");
  } else if (header.hovered && !header.menu.hovered && !git) {
    tooltip("Directory project · + creates an independent thread in the shared directory");
  }
  ImGui::SetCursorScreenPos(after_header);
  return header;
}

// "+" opens the New worktree form (a new thread for a directory project),
// "…" toggles the project menu, the header folds or unfolds the project.
void apply_header_clicks(const ui::Context& ctx, const ProjectHeader& header, bool menu_open,
                         const morv_core::Project& project, const std::string& base,
                         SidebarState& state, ViewRequests& requests) {
  if (header.add.clicked) {
    if (project.kind == morv_core::ProjectKind::Git) {
      requests.open_new_worktree_form(project.id, base, anchor_or(ctx, header.add.rect.Max));
    } else {
      requests.create_directory_thread(project.id);
    }
  } else if (header.menu.clicked) {
    if (menu_open) {
      state.project_menu.reset();
    } else {
      state.project_menu = project.id;
    }
  } else if (header.clicked) {
    if (!state.collapsed_projects.erase(project.id)) state.collapsed_projects.insert(project.id);
    state.project_menu.reset();
  }
}

// The open "…" menu under the header: its caption, the project's items and
// "Remove project…". It closes on a click outside it and its button, and
// on Escape.
void project_menu(const ui::Context& ctx, const ProjectHeader& header,
                  const morv_core::Project& project, const std::string& base, SidebarState& state,
                  ViewRequests& requests) {
  const bool git = project.kind == morv_core::ProjectKind::Git;
  ui::AreaOptions options;
  options.pos = ImVec2(header.row.Max.x - 180, header.row.Max.y + 4);
  options.layer = ui::Layer::Foreground;
  options.frame = {
      colour::kPopoverFill, 1.0f,
      colour::kBorder,      4,
      ui::Margin::all(8),   ui::Shadow{ImVec2(0, 8), 24, 0, ui::with_alpha(ui::kBlack, 140)}};
  options.min_content_width = 168;
  options.max_content_width = 168;
  ImFont* caption_font = ctx.fonts().get(ui::Family::Proportional, 10);
  const float items = git ? 2 : 1;
  options.content_size = ImVec2(168, ui::line_height(caption_font) + 2 + items * 28 + 2 + 6 + 28);
  ui::begin_area(ui::ItemId("##project-menu-", project.id.uuid()).c_str(), options);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushFont(caption_font);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kDescriptionText));
  ImGui::TextUnformatted(git ? ("default " + base).c_str() : "Directory project");
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::Dummy(ImVec2(0, 2));
  const ImVec2 menu_origin = ImGui::GetWindowPos();
  if (git) {
    if (menu_button(ctx, "Set default base…", false))
      requests.open_default_base_form(project.id, base, anchor_or(ctx, menu_origin));
    if (menu_button(ctx, "New worktree…", false))
      requests.open_new_worktree_form(project.id, base, anchor_or(ctx, menu_origin));
  } else if (menu_button(ctx, "New thread", false)) {
    requests.create_directory_thread(project.id);
  }
  ImGui::Dummy(ImVec2(0, 2));
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float y = at.y + 2 + 0.5f;
    ui::add_line(ImGui::GetWindowDrawList(), ImVec2(at.x - 2, y), ImVec2(at.x + 168 + 2, y),
                 ui::to_imgui(colour::kBorder));
  }
  ImGui::Dummy(ImVec2(0, 6));
  const bool remove = menu_button(ctx, "Remove project…", true);
  ImGui::PopStyleVar();
  const ImRect menu_rect = ui::end_area();
  if (remove) {
    state.project_menu.reset();
    requests.open_modal_at(ModalKind::of(ModalForm::RemoveProject, project.id),
                           anchor_or(ctx, menu_rect.Min));
  }
  const std::optional<ImVec2> click = ctx.input().primary_click();
  const auto outside = [&](const ImRect& r) { return !r.Contains(*click); };
  if (state.project_menu == project.id && !header.menu.clicked &&
      ((click && ctx.input().pointer && outside(menu_rect) && outside(header.menu.rect)) ||
       ctx.input().key_pressed(ui::key::Escape)))
    state.project_menu.reset();
}

// One project's block: its header, its thread rows unless folded, and its
// menu while open.
void draw_project(const ui::Context& ctx, const morv_core::ProjectSnapshot& ps,
                  const SidebarInputs& in) {
  const morv_core::Project& project = ps.project;
  // The rows follow the fold state at the start of the frame.
  const bool collapsed_at_start = in.state.collapsed_projects.contains(project.id);
  const bool menu_open = in.state.project_menu == project.id;
  const ProjectHeader header = project_header(ctx, ps, in.state, collapsed_at_start, menu_open);
  if (!collapsed_at_start)
    draw_thread_rows(ctx, {ps, in.snapshot.selection, in.state, in.activities, in.requests});
  const ImVec2 after_rows = ImGui::GetCursorScreenPos();

  const std::string base = default_base_label(project);
  apply_header_clicks(ctx, header, menu_open, project, base, in.state, in.requests);
  if (in.state.project_menu == project.id)
    project_menu(ctx, header, project, base, in.state, in.requests);
  ImGui::SetCursorScreenPos(after_rows);
}

}  // namespace

// ---- 4. The toolbar at the foot.

void draw_sidebar_toolbar(const ui::Context& ctx, ImVec2 top_left, bool sidebar_open, float width,
                          SidebarState& state, ViewRequests& requests) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImDrawList* list = window->DrawList;
  const ImRect strip(top_left, top_left + ImVec2(std::max(width, 64.0f), kStrip));
  list->AddRectFilled(strip.Min, strip.Max, ui::to_imgui(colour::kWindowBackground));
  ui::add_line(list, ImVec2(strip.Min.x, strip.Min.y + 0.5f),
               ImVec2(strip.Max.x, strip.Min.y + 0.5f), ui::to_imgui(colour::kBorder));
  ui::add_line(list, ImVec2(strip.Max.x - 0.5f, strip.Min.y),
               ImVec2(strip.Max.x - 0.5f, strip.Max.y), ui::to_imgui(colour::kBorder));
  const float mid = strip.GetCenter().y;
  const IconButton side = icon_button(sidebar_open ? "sidebar_visibility1" : "sidebar_visibility0",
                                      ImVec2(strip.Min.x + 18, mid), ImVec2(24, 24));
  const IconButton add = icon_button(sidebar_open ? "add_project_toolbar1" : "add_project_toolbar0",
                                     ImVec2(strip.Max.x - 18, mid), ImVec2(24, 24));
  for (const IconButton* b : {&side, &add}) {
    if (b->hovered)
      list->AddRectFilled(b->rect.Min, b->rect.Max, ui::to_imgui(colour::kMenuHoverFill), 5);
  }
  {
    const ui::Color32 col = side.hovered ? colour::kBrightText : colour::kMutedText;
    const ImVec2 c = side.rect.GetCenter();
    const ImRect sq(c - ImVec2(7, 7), c + ImVec2(7, 7));
    list->AddRect(sq.Min + ImVec2(0.625f, 0.625f), sq.Max - ImVec2(0.625f, 0.625f),
                  ui::to_imgui(col), 2, ImDrawFlags_None, 1.25f);
    const float divider = sq.Min.x + 4.5f;
    ui::add_line(list, ImVec2(divider, sq.Min.y + 1), ImVec2(divider, sq.Max.y - 1),
                 ui::to_imgui(col), 1.1f);
    if (sidebar_open)
      list->AddRectFilled(sq.Min + ImVec2(1.4f, 1.4f), ImVec2(divider - 1, sq.Max.y - 1.4f),
                          ui::to_imgui(ui::at_opacity(col, 0.42f)), 1);
  }
  {
    const ui::Color32 col = add.hovered ? colour::kBrightText : colour::kMutedText;
    const float l = add.rect.Min.x + 4.5f, t = add.rect.Min.y + 4.5f;
    const float r = add.rect.Max.x - 4.5f, b = add.rect.Max.y - 4.5f, m = (l + r) / 2;
    const ImVec2 pts[] = {{l + 0.5f, t + 5}, {l + 2.5f, t + 3}, {m - 2.5f, t + 3},
                          {m - 0.5f, t + 5}, {r - 0.5f, t + 5}, {r - 0.5f, b - 1},
                          {l + 0.5f, b - 1}};
    list->AddPolyline(pts, 7, ui::to_imgui(col), ImDrawFlags_Closed, 1.25f);
    const ImVec2 pc(r - 2, t + 2);
    ui::add_line(list, pc - ImVec2(3, 0), pc + ImVec2(3, 0), ui::to_imgui(col), 1.25f);
    ui::add_line(list, pc - ImVec2(0, 3), pc + ImVec2(0, 3), ui::to_imgui(col), 1.25f);
  }
  if (side.hovered) tooltip(sidebar_open ? "Hide sidebar" : "Show sidebar");
  if (add.hovered) tooltip("Add project directory");
  if (side.clicked) {
    state.hidden = sidebar_open;
    state.project_menu.reset();
    ctx.request_repaint();
  }
  if (add.clicked) {
    state.project_menu.reset();
    requests.add_project_from_picker();
  }
}

}  // namespace morv_native
