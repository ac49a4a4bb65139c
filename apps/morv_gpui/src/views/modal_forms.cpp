// The card inside the modal window: header, the body of the open form and
// the footer with its buttons. Submitting only queues work and closes the
// card; the completion's toast reports the outcome later.
//
// Sections:
//   1. Text, fields and buttons: the card's small parts.
//   2. Inset boxes, hidden keys and active fields.
//   3. The forms' bodies.
//   4. The forms' submits.
//   5. The table of forms.
//   6. The card's header and footer.
//   7. The card itself: `modal_title`, `modal_placement_height`,
//      `submit_modal`, `draw_modal_card`.
#include "views/modal_forms.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/draw.hpp"
#include "views/modal_rules.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

// ---- 1. Text, fields and buttons: the card's small parts.

constexpr float kCardWidth = 448;
constexpr float kPadX = 16;

void label(ImFont* font, ui::Color32 colour, std::string_view text, float wrap = 0) {
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour));
  if (wrap > 0) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (wrap > 0) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void space(float points) { ImGui::Dummy(ImVec2(0, points)); }

int resize_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

struct FieldResult {
  bool changed = false;
  bool activated = false;  // gained keyboard focus or clicked
  bool focused = false;
};

FieldResult text_field(const ui::Context& ctx, const char* id, std::string& value, const char* hint,
                       float width) {
  ImGui::PushFont(proportional(ctx, 13));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 7));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ui::to_imgui(ui::kBlack));
  ImGui::PushStyleColor(ImGuiCol_Border, ui::to_imgui(colour::kBorder));
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kBrightText));
  ImGui::SetNextItemWidth(width);
  FieldResult r;
  r.changed = ImGui::InputTextWithHint(id, hint, value.data(), value.capacity() + 1,
                                       ImGuiInputTextFlags_CallbackResize, resize_string, &value);
  r.activated = ImGui::IsItemActivated() || ImGui::IsItemClicked();
  r.focused = ImGui::IsItemActive();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
  ImGui::PopFont();
  return r;
}

bool plain_button(const ui::Context& ctx, const char* text, ui::Color32 colour, ui::Color32 border,
                  ImVec2 at) {
  ImGui::SetCursorScreenPos(at);
  return styled_button(ctx, text, {.text = colour, .border = border}, ImVec2(0, 28));
}

float button_width(const ui::Context& ctx, std::string_view text) {
  return ui::text_width(proportional(ctx, 12), text) + ImGui::GetStyle().FramePadding.x * 2;
}

const morv_core::ProjectSnapshot* find_project(const morv_core::RuntimeSnapshot& snapshot,
                                               const std::optional<morv_core::ProjectId>& id) {
  if (!id) return nullptr;
  for (const auto& ps : snapshot.projects) {
    if (ps.project.id == *id) return &ps;
  }
  return nullptr;
}

// ---- 2. Inset boxes, hidden keys and active fields.

// A box on the inset surface around what `body` draws.
template <class F>
void inset_box(float width, F&& body) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(top + ImVec2(10, 8));
  ImGui::BeginGroup();
  body(width - 20);
  ImGui::EndGroup();
  const float bottom = ImGui::GetItemRectMax().y + 8;
  list->ChannelsSetCurrent(0);
  list->AddRectFilled(top, ImVec2(top.x + width, bottom), ui::to_imgui(ui::kBlack), 7);
  list->AddRect(top, ImVec2(top.x + width, bottom), ui::to_imgui(colour::kBorder), 7);
  list->ChannelsMerge();
  ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
  ImGui::Dummy(ImVec2(width, 0));
}

// Hides a key's press from ImGui's widgets for the guard's life: the form,
// not the text field, answers it.
class HiddenKey {
 public:
  HiddenKey(ImGuiKey_ key, bool hide) {
    ImGuiIO& io = ImGui::GetIO();
    index_ = hide ? io.KeyMap[key] : -1;
    if (index_ < 0) return;
    saved_ = io.KeysDownDuration[index_];
    io.KeysDownDuration[index_] = -1.0f;
  }
  ~HiddenKey() {
    if (index_ >= 0) ImGui::GetIO().KeysDownDuration[index_] = saved_;
  }
  HiddenKey(const HiddenKey&) = delete;
  HiddenKey& operator=(const HiddenKey&) = delete;

 private:
  int index_ = -1;
  float saved_ = 0;
};

// An active text field edits its own copy of the text and writes that back
// over its value every frame: a value chosen for it from outside (a branch
// picked from the list) must go into the copy as well, with the cursor at
// its end, or the field would put back what it held.
void show_in_active_field(ImGuiID id, const std::string& text) {
  ImGuiInputTextState* state = ImGui::GetInputTextState(id);
  if (state == nullptr) return;
  const char* end = text.c_str() + text.size();
  state->TextW.resize(ImTextCountCharsFromUtf8(text.c_str(), end) + 1);
  state->CurLenW = ImTextStrFromUtf8(state->TextW.Data, state->TextW.Size, text.c_str(), end);
  state->CurLenA = static_cast<int>(text.size());
  state->TextAIsValid = false;
  state->Stb.cursor = state->CurLenW;
  state->ClearSelection();
}

// ---- 3. The forms' bodies, each drawn into a group `inner` points wide.

struct FormInputs {
  const ui::Context& ctx;
  ModalState& modal;
  const morv_core::ProjectSnapshot* project;  // the one the form concerns, if listed
  float inner;
};

// "Project" on the left, the project's name right-aligned.
void project_row(const FormInputs& in) {
  ImFont* f12 = proportional(in.ctx, 12);
  const ImVec2 row = ImGui::GetCursorScreenPos();
  const float row_h = ImGui::GetFrameHeight();
  label(f12, colour::kMutedText, "Project");
  const std::string name = in.project ? in.project->project.name : "project";
  const float name_w = ui::text_width(f12, name);
  ImGui::GetWindowDrawList()->AddText(
      f12, ui::font_size(f12),
      ImVec2(row.x + in.inner - name_w,
             row.y + (ImGui::GetItemRectSize().y - ui::line_height(f12)) * 0.5f),
      ui::to_imgui(colour::kBrightText), name.c_str());
  ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + row_h));
}

bool branch_toggle(const ui::Context& ctx) {
  return styled_button(ctx, "v##nw-toggle", {10, colour::kMutedText, ui::kBlack, colour::kBorder},
                       ImVec2(30, ImGui::GetItemRectSize().y));
}

// The open dropdown under the base-branch field; a click chooses a branch.
void branch_list(const ui::Context& ctx, BranchPicker& picker,
                 const std::vector<std::string>& matches, float inner) {
  space(4);
  const float list_w = std::max(inner - 8, 40.0f);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::to_imgui(colour::kPopoverFill));
  ImGui::PushStyleColor(ImGuiCol_Border, ui::to_imgui(colour::kBorder));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 7);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 4));
  ImFont* f11 = proportional(ctx, 11);
  const float content_h = matches.empty()
                              ? 8 + ui::line_height(f11)
                              : std::min(26.0f * static_cast<float>(matches.size()), 168.0f);
  ImGui::BeginChild("##nw-branches", ImVec2(list_w, content_h + 8), true);
  if (matches.empty()) {
    space(4);
    label(f11, colour::kDescriptionText, "No branches match this prefix");
    space(4);
  } else {
    ImFont* m11 = monospace(ctx, 11);
    ImDrawList* rows = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < matches.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const bool clicked = ImGui::InvisibleButton(
          "##branch", ImVec2(std::max(ImGui::GetContentRegionAvail().x, 1.0f), 26));
      const ImRect r(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
      const bool highlighted = i == picker.highlight;
      if (highlighted) {
        rows->AddRectFilled(r.Min, r.Max, ui::to_imgui(colour::kSelectedTabFill), 4);
      } else if (ImGui::IsItemHovered()) {
        rows->AddRectFilled(r.Min, r.Max, ui::to_imgui(colour::kMenuHoverFill), 4);
      }
      rows->AddText(m11, ui::font_size(m11),
                    ImVec2(r.Min.x + 8, r.GetCenter().y - ui::line_height(m11) * 0.5f),
                    ui::to_imgui(highlighted ? colour::kBrightText : colour::kMenuText),
                    matches[i].c_str());
      if (clicked) choose_branch(picker, matches[i]);
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
}

// The base-branch field with its toggle and, while open, its dropdown.
void branch_picker(const FormInputs& in, NewWorktreeForm& form) {
  const ui::Context& ctx = in.ctx;
  BranchPicker& picker = form.branch;
  const ImGuiID base_id = ImGui::GetID("##nw-base");
  const bool focused_before = ImGui::GetActiveID() == base_id;
  const bool enter = ctx.input().key_pressed(ui::key::Enter);
  // The picker takes Enter while it has a branch to choose, so the field
  // keeps editing.
  FieldResult base_field;
  {
    const HiddenKey hidden(ImGuiKey_Enter,
                           enter && focused_before && picker.open &&
                               !branch_matches(form.branch_options, picker.query).empty());
    base_field =
        text_field(ctx, "##nw-base", picker.base, "origin/main", std::max(in.inner - 34, 40.0f));
  }
  if (base_field.changed) in.modal.error.clear();
  ImGui::SameLine(0, 4);
  const bool toggle = branch_toggle(ctx);

  BranchPickerEvents events;
  events.field_activated = base_field.changed || base_field.activated;
  events.toggle_clicked = toggle;
  events.field_focused = base_field.focused || focused_before;
  events.down = ctx.input().key_pressed(ui::key::Down);
  events.up = ctx.input().key_pressed(ui::key::Up);
  events.enter = enter;
  const std::string before = picker.base;
  const std::vector<std::string> matches = step_branch_picker(picker, form.branch_options, events);
  if (picker.open) branch_list(ctx, picker, matches, in.inner);
  if (picker.base != before) show_in_active_field(base_id, picker.base);
}

void new_worktree_body(const FormInputs& in) {
  const ui::Context& ctx = in.ctx;
  NewWorktreeForm& form = in.modal.new_worktree;
  project_row(in);
  space(16);
  field_label(ctx, "Worktree / branch name");
  const FieldResult name_field =
      text_field(ctx, "##nw-name", form.name, "feat/payment-retry", in.inner);
  if (name_field.activated) form.branch.open = false;
  if (name_field.changed) in.modal.error.clear();
  space(16);
  field_label(ctx, "Create from branch");
  branch_picker(in, form);
  space(6);
  label(proportional(ctx, 10), colour::kDescriptionText,
        "Defaults to this project\u2019s default branch");
  if (!in.modal.error.empty()) {
    space(6);
    label(proportional(ctx, 11), colour::kDanger, in.modal.error, in.inner);
  }
}

void default_base_body(const FormInputs& in) {
  field_label(in.ctx, "Default base when creating worktrees");
  text_field(in.ctx, "##default-base", in.modal.default_base, "origin/main", in.inner);
}

void remove_project_body(const FormInputs& in) {
  const std::string name = in.project ? in.project->project.name : "";
  label(proportional(in.ctx, 12), colour::kMenuText,
        "Remove \u201c" + name +
            "\u201d from Morv?\nWorktrees stay on disk; only the sidebar entry is removed.",
        in.inner);
}

void force_remove_body(const FormInputs& in) {
  const ui::Context& ctx = in.ctx;
  const ForceRemoveForm& form = in.modal.force_remove;
  label(proportional(ctx, 12), colour::kBrightText,
        "Git refused to remove this worktree because it contains modified or untracked files.",
        in.inner);
  space(12);
  inset_box(in.inner,
            [&](float w) { label(monospace(ctx, 10), colour::kMutedText, form.path, w); });
  space(10);
  label(proportional(ctx, 10), colour::kDescriptionText, force_remove_detail_line(form.detail),
        in.inner);
  space(10);
  label(proportional(ctx, 11), colour::kDanger,
        "Force removal permanently deletes uncommitted changes and untracked files in this "
        "worktree. The Git branch is not deleted.",
        in.inner);
}

// The login shell the agents start in, with what loading it means.
void terminal_environment(const ui::Context& ctx, const SettingsForm& form, float inner) {
  label(monospace(ctx, 10), colour::kDescriptionText, "TERMINAL ENVIRONMENT");
  space(9);
  inset_box(inner, [&](float w) {
    const ImVec2 row = ImGui::GetCursorScreenPos();
    label(proportional(ctx, 10), colour::kDescriptionText, "System shell");
    ImFont* m11 = monospace(ctx, 11);
    const float sw = ui::text_width(m11, form.login_shell);
    ImGui::GetWindowDrawList()->AddText(m11, ui::font_size(m11), ImVec2(row.x + w - sw, row.y),
                                        ui::to_imgui(colour::kMenuText), form.login_shell.c_str());
    ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + ImGui::GetFrameHeight()));
    space(4);
    label(proportional(ctx, 10), colour::kMutedText,
          "Agents launch through an interactive login shell (-ilc), loading .zprofile, "
          ".zshrc, Oh My Zsh, and shell functions.",
          w);
    space(3);
    label(proportional(ctx, 10), colour::kDescriptionText,
          "iTerm2 is a separate terminal app; its profile is not embedded. Morv renders ANSI "
          "colors with its own terminal palette.",
          w);
  });
}

// One proxy field with its caption under it.
void proxy_field(const ui::Context& ctx, const char* title, const char* id, std::string& value,
                 const char* hint, const char* caption, float inner) {
  field_label(ctx, title);
  text_field(ctx, id, value, hint, inner);
  space(5);
  label(proportional(ctx, 10), colour::kDescriptionText, caption);
  space(14);
}

void settings_body(const FormInputs& in) {
  const ui::Context& ctx = in.ctx;
  SettingsForm& form = in.modal.settings;
  terminal_environment(ctx, form, in.inner);
  space(17);
  label(monospace(ctx, 10), colour::kDescriptionText, "CODING AGENT NETWORK");
  space(12);
  proxy_field(ctx, "HTTP / HTTPS proxy", "##proxy-http", form.proxy_http, "http://127.0.0.1:7890",
              "Sets HTTP_PROXY and HTTPS_PROXY for new sessions", in.inner);
  proxy_field(ctx, "SOCKS / all proxy", "##proxy-all", form.proxy_all, "socks5://127.0.0.1:7890",
              "Sets ALL_PROXY for tools that support SOCKS", in.inner);
  field_label(ctx, "No proxy");
  text_field(ctx, "##proxy-no", form.proxy_no, "localhost,127.0.0.1,::1", in.inner);
  space(9);
  label(proportional(ctx, 10), colour::kDescriptionText,
        std::string("Blank fields inherit from the login shell (proxy ") +
            (form.shell_proxy_detected ? "detected" : "not detected") +
            "). Running agents keep their existing environment until restarted.",
        in.inner);
}

// ---- 4. What each form's action button does: queue its work and close the
// form, or leave it open with a toast or the form's error.

void submit_new_worktree(ModalState& modal, ViewRequests& requests) {
  NewWorktreeForm& form = modal.new_worktree;
  const std::string name = trim_white(form.name);
  if (name.empty()) {
    requests.toast("Worktree name required");
    return;
  }
  const std::string base = trim_white(form.branch.base);
  if (auto refusal = option_like_refusal(name, base)) {
    modal.error = std::move(*refusal);
    return;
  }
  modal.error.clear();
  const std::optional<morv_core::ProjectId> project = modal.shown.project;
  modal.close();
  form.name.clear();
  if (!project) return;
  requests.create_worktree(*project, name,
                           base.empty() ? std::nullopt : std::optional<std::string>(base));
}

void submit_default_base(ModalState& modal, ViewRequests& requests) {
  const std::optional<morv_core::ProjectId> project = modal.shown.project;
  modal.close();
  if (project) requests.save_default_base(*project, trim_white(modal.default_base));
}

void submit_remove_project(ModalState& modal, ViewRequests& requests) {
  const std::optional<morv_core::ProjectId> project = modal.shown.project;
  modal.close();
  if (project) requests.remove_project(*project);
}

void submit_force_remove(ModalState& modal, ViewRequests& requests) {
  const ForceRemoveForm& form = modal.force_remove;
  if (!form.project) return;
  modal.close();
  requests.force_remove_worktree(*form.project, form.path, modal.anchor);
}

void submit_settings(ModalState& modal, ViewRequests& requests) {
  const SettingsForm& form = modal.settings;
  modal.close();
  requests.save_proxies(trim_white(form.proxy_http), trim_white(form.proxy_all),
                        trim_white(form.proxy_no));
}

// ---- 5. The table of forms: one row per form.

struct FormSpec {
  ModalForm form;
  const char* title;
  const char* action;  // the footer's action button
  bool danger;         // drawn as the red outlined button
  // Only where the window goes depends on these; its size is its form's.
  float placement_height;
  float list_height = 0;  // added while the New worktree form's branch list is open
  void (*body)(const FormInputs&);
  void (*submit)(ModalState&, ViewRequests&);
};

constexpr FormSpec kForms[] = {
    {.form = ModalForm::NewWorktree,
     .title = "New worktree",
     .action = "Create worktree",
     .danger = false,
     .placement_height = 300,
     .list_height = 180,
     .body = new_worktree_body,
     .submit = submit_new_worktree},
    {.form = ModalForm::ProjectDefaultBase,
     .title = "Project default branch",
     .action = "Save",
     .danger = false,
     .placement_height = 180,
     .body = default_base_body,
     .submit = submit_default_base},
    {.form = ModalForm::RemoveProject,
     .title = "Remove project",
     .action = "Remove",
     .danger = true,
     .placement_height = 170,
     .body = remove_project_body,
     .submit = submit_remove_project},
    {.form = ModalForm::ForceRemoveWorktree,
     .title = "Force remove worktree?",
     .action = "Force Remove",
     .danger = true,
     .placement_height = 260,
     .body = force_remove_body,
     .submit = submit_force_remove},
    {.form = ModalForm::Settings,
     .title = "Settings",
     .action = "Save",
     .danger = false,
     .placement_height = 430,
     .body = settings_body,
     .submit = submit_settings},
};

const FormSpec* form_of(ModalForm kind) {
  for (const FormSpec& row : kForms) {
    if (row.form == kind) return &row;
  }
  return nullptr;
}

// ---- 6. The card's header and footer.

// The card's header strip with the title; leaves the cursor under it.
void card_header(const ui::Context& ctx, const char* title, ImVec2 origin, float width) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* title_font = proportional(ctx, 15);
  const float header_h = 14 + ui::line_height(title_font) + 14;
  const ImVec2 rule_from = origin + ImVec2(0, header_h - 0.5f);
  const ImVec2 rule_to = origin + ImVec2(width, header_h - 0.5f);
  // The title's height is no whole number of pixels, and the rule is
  // snapped to them; ImGui feathers a rounded fill's edge over a point, half
  // of it outside. Ending the edge half a point above the rule's bottom keeps
  // the feather under the rule, so the row below it shows none of the fill.
  const float rule_bottom =
      ui::rule_rect(rule_from, rule_to, 1.0f, ImGui::GetIO().DisplayFramebufferScale.y)->Max.y;
  list->AddRectFilled(origin, ImVec2(origin.x + width, rule_bottom - 0.5f),
                      ui::to_imgui(colour::kPopoverFill), 13, ImDrawFlags_RoundCornersTop);
  ui::add_line(list, rule_from, rule_to, ui::to_imgui(colour::kBorder));
  ImGui::SetCursorScreenPos(origin + ImVec2(kPadX, 14));
  label(title_font, colour::kBrightText, title);
  ImGui::SetCursorScreenPos(origin + ImVec2(0, header_h));
  ImGui::Dummy(ImVec2(width, 0));
}

struct FooterClicks {
  bool submit = false;
  bool cancel = false;
};

// The footer's buttons, right to left: the form's action, then "Cancel".
FooterClicks card_footer(const ui::Context& ctx, const FormSpec& form, float left, float width) {
  const ImVec2 footer = ImVec2(left, ImGui::GetCursorScreenPos().y);
  ui::add_line(ImGui::GetWindowDrawList(), footer + ImVec2(0, 0.5f), footer + ImVec2(width, 0.5f),
               ui::to_imgui(colour::kBorder));
  const float row_y = footer.y + 12;
  float right = footer.x + width - kPadX;
  right -= button_width(ctx, form.action);
  FooterClicks clicks;
  if (form.danger) {
    clicks.submit =
        plain_button(ctx, form.action, colour::kDanger, colour::kDanger, ImVec2(right, row_y));
  } else {
    ImGui::SetCursorScreenPos(ImVec2(right, row_y));
    clicks.submit = primary_button(ctx, form.action);
  }
  right -= 8 + button_width(ctx, "Cancel");
  clicks.cancel =
      plain_button(ctx, "Cancel", colour::kMutedText, ui::kTransparent, ImVec2(right, row_y));
  ImGui::SetCursorScreenPos(ImVec2(footer.x, row_y + 28 + 12));
  ImGui::Dummy(ImVec2(width, 0));
  return clicks;
}

}  // namespace

// ---- 7. The card itself.

std::string modal_title(ModalForm form) {
  const FormSpec* row = form_of(form);
  return row ? row->title : "";
}

float modal_placement_height(const ModalState& modal) {
  const FormSpec* row = form_of(modal.shown.form);
  if (row == nullptr) return 0;
  return row->placement_height + (modal.new_worktree.branch.open ? row->list_height : 0);
}

void submit_modal(ModalState& modal, ViewRequests& requests) {
  if (const FormSpec* row = form_of(modal.shown.form)) row->submit(modal, requests);
}

void draw_modal_card(const ui::Context& ctx, ModalState& modal,
                     const morv_core::RuntimeSnapshot& snapshot, ViewRequests& requests) {
  const FormSpec* form = form_of(modal.shown.form);
  if (form == nullptr) return;
  // Escape belongs to the modal window (it closes the list, then the
  // window); a text field would also undo its edit and lose the typed text.
  const HiddenKey hidden_escape(ImGuiKey_Escape, true);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 0));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, kCardWidth);
  card_header(ctx, form->title, origin, width);

  const float inner = width - 2 * kPadX;
  ImGui::SetCursorScreenPos(ImGui::GetCursorScreenPos() + ImVec2(kPadX, 18));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(inner);
  form->body({ctx, modal, find_project(snapshot, modal.shown.project), inner});
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  space(18);

  const FooterClicks clicks = card_footer(ctx, *form, origin.x, width);
  ImGui::PopStyleVar();
  if (clicks.submit) {
    form->submit(modal, requests);
  } else if (clicks.cancel) {
    modal.close();
  }
}

}  // namespace morv_native
