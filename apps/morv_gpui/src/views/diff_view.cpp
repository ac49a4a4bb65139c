#include "views/diff_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/change_tree.hpp"
#include "views/draw.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

constexpr float kHeaderHeight = 38;
constexpr float kLabelsHeight = 26;
constexpr float kRowHeight = 20;
constexpr float kGutter = 46;
constexpr float kTruncatedStrip = 25;
constexpr std::size_t kLongestCap = 600;

const ui::Color32 kAddedTint = ui::with_alpha(colour::kSuccess, 28);
const ui::Color32 kRemovedTint = ui::with_alpha(colour::kDanger, 30);
const ui::Color32 kGutterFill = ui::with_alpha(colour::kWindowBackground, 185);

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void text_at(ImDrawList* list, ImFont* font, ImVec2 left_centre, ui::Color32 colour,
             std::string_view text) {
  list->AddText(font, ui::font_size(font),
                ImVec2(left_centre.x, left_centre.y - ui::line_height(font) * 0.5f),
                ui::to_imgui(colour), text.data(), text.data() + text.size());
}

void centred(ImDrawList* list, ImFont* font, const ImRect& rect, ui::Color32 colour,
             std::string_view text) {
  const float w = ui::text_width(font, text);
  text_at(list, font, ImVec2(rect.GetCenter().x - w * 0.5f, rect.GetCenter().y), colour, text);
}

}  // namespace

void PreparedDiff::prepare(const morv_git::FileDiff& diff) {
  if (rows_data == diff.rows.data() && row_count == diff.rows.size() && path == diff.file.path &&
      rows.size() == diff.rows.size()) {
    return;
  }
  rows_data = diff.rows.data();
  row_count = diff.rows.size();
  path = diff.file.path;
  longest = 0;
  for (const morv_git::DiffRow& r : diff.rows) {
    if (longest >= kLongestCap) break;
    if (r.old_text) longest = std::max(longest, utf8_length(*r.old_text));
    if (r.new_text) longest = std::max(longest, utf8_length(*r.new_text));
  }
  longest = std::min(longest, kLongestCap);
  rows.assign(diff.rows.size(), Row{});
}

const PreparedDiff::Row& PreparedDiff::row(const ui::Context& ctx, const morv_git::FileDiff& diff,
                                           std::size_t index, float cell_width) {
  Row& r = rows[index];
  if (r.cell_width == cell_width) return r;
  const morv_git::DiffRow& source = diff.rows[index];
  if (r.cell_width < 0) {
    if (source.old_line_no) r.old_number = std::to_string(*source.old_line_no);
    if (source.new_line_no) r.new_number = std::to_string(*source.new_line_no);
  }
  r.cell_width = cell_width;
  ImFont* font = monospace(ctx, 10.5f);
  const float span = cell_width - 53 - 7;
  r.old_text = source.old_text ? ui::fit_one_line(font, *source.old_text, span) : std::string();
  r.new_text = source.new_text ? ui::fit_one_line(font, *source.new_text, span) : std::string();
  return r;
}

float diff_column_width(float pane_width, std::size_t longest_chars) {
  const float n = static_cast<float>(std::min(longest_chars, kLongestCap));
  return std::max(pane_width / 2, 7 * n + 54);
}

float diff_rows_width(float pane_width, float area_height, std::size_t row_count,
                      std::size_t longest_chars, float scrollbar) {
  const float content_height = kRowHeight * static_cast<float>(row_count);
  bool vertical = content_height > area_height;
  const float shown = pane_width - (vertical ? scrollbar : 0);
  // A sideways scroll bar takes its height from the area in turn.
  if (!vertical && 2 * diff_column_width(shown, longest_chars) > shown)
    vertical = content_height > area_height - scrollbar;
  return pane_width - (vertical ? scrollbar : 0);
}

std::string_view diff_pane_message(const DiffPaneState& state) {
  if (state.loading) return "Loading file comparison\u2026";
  if (!state.error.empty()) return "Diff unavailable";
  if (!state.changes_empty) return "Select a changed file";
  return "The worktree matches HEAD";
}

std::optional<std::string> diff_body_note(const morv_git::FileDiff& diff) {
  using K = morv_git::ChangeKind;
  if (diff.binary) return "Binary file changed \u00b7 text comparison unavailable";
  if (!diff.rows.empty()) return std::nullopt;
  if (diff.file.kind == K::added || diff.file.kind == K::untracked) return "Empty file added";
  if (diff.file.kind == K::deleted) return "Empty file deleted";
  return "No textual line changes";
}

void paint_diff_cell(const ui::Context& ctx, const ImRect& cell, std::string_view number,
                     const std::optional<std::string_view>& text, morv_git::RowKind kind,
                     bool old_side) {
  using R = morv_git::RowKind;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(cell.Min, ImVec2(cell.Min.x + kGutter, cell.Max.y),
                      ui::to_imgui(kGutterFill));
  const float mid = cell.GetCenter().y;
  ImFont* small = monospace(ctx, 9.5f);
  if (old_side && (kind == R::removed || kind == R::changed)) {
    text_at(list, small, ImVec2(cell.Min.x + 5, mid), colour::kDanger, "\u2212");
  } else if (!old_side && (kind == R::added || kind == R::changed)) {
    text_at(list, small, ImVec2(cell.Min.x + 5, mid), colour::kSuccess, "+");
  }
  if (!number.empty()) {
    const float w = ui::text_width(small, number);
    text_at(list, small, ImVec2(cell.Min.x + 40 - w, mid), colour::kDescriptionText, number);
  }
  if (text) {
    const ImRect span(cell.Min.x + 53, cell.Min.y, cell.Max.x - 7, cell.Max.y);
    if (span.GetWidth() >= 1) {
      list->PushClipRect(span.Min, span.Max, true);
      text_at(list, monospace(ctx, 10.5f), ImVec2(span.Min.x, mid), colour::kMenuText, *text);
      list->PopClipRect();
    }
  }
}

void draw_diff_pane(const ui::Context& ctx, const ImRect& pane, const DiffPaneState& state,
                    PreparedDiff& prepared) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (state.diff == nullptr) {
    // A cleared comparison starts the next one afresh.
    prepared.rows_data = nullptr;
    prepared.rows.clear();
    centred(list, proportional(ctx, 13), pane,
            state.error.empty() ? colour::kDescriptionText : colour::kDanger,
            diff_pane_message(state));
    return;
  }
  const morv_git::FileDiff& diff = *state.diff;
  const float w = pane.GetWidth();

  // File header.
  const ImRect header(pane.Min, ImVec2(pane.Max.x, pane.Min.y + kHeaderHeight));
  list->AddRectFilled(header.Min, header.Max, ui::to_imgui(colour::kWindowBackground));
  ui::add_line(list, ImVec2(header.Min.x, header.Max.y - 0.5f),
               ImVec2(header.Max.x, header.Max.y - 0.5f), ui::to_imgui(colour::kBorder));
  const char letter[2] = {change_letter(diff.file.kind), '\0'};
  text_at(list, monospace(ctx, 11), ImVec2(pane.Min.x + 14, header.GetCenter().y),
          change_colour(diff.file.kind), letter);
  const std::string title = change_path_text(diff.file, "  ");
  paint_truncated_text(ctx, ImRect(pane.Min.x + 34, header.Min.y, pane.Max.x - 12, header.Max.y),
                       title, monospace(ctx, 11), colour::kMenuText, HAlign::Left);

  const ImRect body(ImVec2(pane.Min.x, pane.Min.y + kHeaderHeight + kLabelsHeight), pane.Max);
  const std::optional<std::string> note = diff_body_note(diff);
  ImRect rows_area = body;
  if (diff.truncated) rows_area.Max.y = std::max(rows_area.Min.y, body.Max.y - kTruncatedStrip);
  float shown = w;  // the rows' width without scrolling sideways
  if (!note) {
    prepared.prepare(diff);
    // ImGui sizes the scroll area in whole points.
    shown = diff_rows_width(std::floor(w), std::floor(rows_area.GetHeight()), diff.rows.size(),
                            prepared.longest, ImGui::GetStyle().ScrollbarSize);
  }

  // Column labels, over the middle of the rows as they show unscrolled.
  const ImRect labels(ImVec2(pane.Min.x, header.Max.y),
                      ImVec2(pane.Max.x, header.Max.y + kLabelsHeight));
  list->AddRectFilled(labels.Min, labels.Max, ui::to_imgui(colour::kPopoverFill));
  ImFont* label_font = monospace(ctx, 9.5f);
  text_at(list, label_font, ImVec2(pane.Min.x + 12, labels.GetCenter().y), colour::kMutedText,
          "BEFORE \u00b7 HEAD");
  text_at(list, label_font, ImVec2(pane.Min.x + shown / 2 + 12, labels.GetCenter().y),
          colour::kMutedText, "AFTER \u00b7 WORKTREE");
  ui::add_line(list, ImVec2(labels.Min.x, labels.Max.y - 0.5f),
               ImVec2(labels.Max.x, labels.Max.y - 0.5f), ui::to_imgui(colour::kBorder));
  ui::add_line(list, ImVec2(pane.Min.x + shown / 2, labels.Min.y),
               ImVec2(pane.Min.x + shown / 2, labels.Max.y), ui::to_imgui(colour::kBorder));

  if (note) {
    centred(list, proportional(ctx, 12), body, colour::kMutedText, *note);
    return;
  }

  const float column = diff_column_width(shown, prepared.longest);

  ImGui::SetCursorScreenPos(rows_area.Min);
  ImGui::SetNextWindowContentSize(
      ImVec2(2 * column, kRowHeight * static_cast<float>(diff.rows.size())));
  const std::string id = "##diff-rows-" + diff.file.path;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // A scroll area, not a panel: the rows' tints and gutters blend over the
  // central area's black.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  ImGui::BeginChild(id.c_str(), rows_area.GetSize(), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImDrawList* rows = ImGui::GetWindowDrawList();
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(diff.rows.size()), kRowHeight);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const auto index = static_cast<std::size_t>(i);
      const morv_git::DiffRow& source = diff.rows[index];
      const PreparedDiff::Row& row = prepared.row(ctx, diff, index, column);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const ImRect left(at, at + ImVec2(column, kRowHeight));
      const ImRect right(ImVec2(at.x + column, at.y), at + ImVec2(2 * column, kRowHeight));
      using R = morv_git::RowKind;
      if (source.kind == R::removed || source.kind == R::changed)
        rows->AddRectFilled(left.Min, left.Max, ui::to_imgui(kRemovedTint));
      if (source.kind == R::added || source.kind == R::changed)
        rows->AddRectFilled(right.Min, right.Max, ui::to_imgui(kAddedTint));
      paint_diff_cell(
          ctx, left, row.old_number,
          source.old_text ? std::optional<std::string_view>(row.old_text) : std::nullopt,
          source.kind, true);
      paint_diff_cell(
          ctx, right, row.new_number,
          source.new_text ? std::optional<std::string_view>(row.new_text) : std::nullopt,
          source.kind, false);
      ui::add_line(rows, ImVec2(right.Min.x, right.Min.y), ImVec2(right.Min.x, right.Max.y),
                   ui::to_imgui(colour::kBorder));
      ImGui::Dummy(ImVec2(2 * column, kRowHeight));
    }
  }
  clipper.End();
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);

  if (diff.truncated) {
    const ImRect strip(ImVec2(body.Min.x, rows_area.Max.y), body.Max);
    list->AddRectFilled(strip.Min, strip.Max, ui::to_imgui(colour::kPopoverFill));
    centred(list, proportional(ctx, 10), strip, colour::kAttention,
            "Large file \u00b7 showing the first 2 MiB");
  }
}

}  // namespace morv_native
