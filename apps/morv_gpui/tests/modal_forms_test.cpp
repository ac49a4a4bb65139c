// The modal forms: the base-branch picker's filter, highlight and keys, the
// force-removal card's detail line, the proxy note, and what each form's
// action button queues (or refuses to queue).
#include "views/modal_forms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "app_fixture.hpp"
#include "ui/colour.hpp"
#include "views/modal_rules.hpp"

namespace morv_native::testing {
namespace {

using Strings = std::vector<std::string>;

TEST(BranchPicker, MatchesAreCaseFoldedTrimmedPrefixesInStoredOrder) {
  const Strings options{"main", "Feature/b", "feature/a", "fix", "origin/main"};
  EXPECT_EQ(branch_matches(options, "fe"), (Strings{"Feature/b", "feature/a"}));
  EXPECT_EQ(branch_matches(options, "  FE "), (Strings{"Feature/b", "feature/a"}));
  EXPECT_EQ(branch_matches(options, ""), options);
  EXPECT_EQ(branch_matches(options, "main/"), Strings{});
}

TEST(BranchPicker, TypingFiltersTheToggleShowsAllAndKeysMoveAndChoose) {
  const Strings options{"main", "feat/a", "feat/b", "fix"};
  BranchPicker p;
  p.base = "fe";
  auto matches = step_branch_picker(p, options, {.field_activated = true, .field_focused = true});
  EXPECT_TRUE(p.open);
  EXPECT_EQ(matches, (Strings{"feat/a", "feat/b"}));

  matches = step_branch_picker(p, options, {.toggle_clicked = true});
  EXPECT_FALSE(p.open) << "the toggle flips the list opened by typing";
  matches = step_branch_picker(p, options, {.toggle_clicked = true});
  EXPECT_TRUE(p.open);
  EXPECT_EQ(matches, options) << "the toggle opens the unfiltered list";

  // Down stops at the last match, Up at the first.
  for (int i = 0; i < 6; ++i) step_branch_picker(p, options, {.field_focused = true, .down = true});
  EXPECT_EQ(p.highlight, 3u);
  step_branch_picker(p, options, {.field_focused = true, .up = true});
  EXPECT_EQ(p.highlight, 2u);
  step_branch_picker(p, options, {.down = true});
  EXPECT_EQ(p.highlight, 2u) << "keys count only while the field has focus";

  // A shrinking list clamps the highlight to its new last row.
  p.query = "feat/";
  step_branch_picker(p, options, {});
  EXPECT_EQ(p.highlight, 1u);

  step_branch_picker(p, options, {.field_focused = true, .enter = true});
  EXPECT_EQ(p.base, "feat/b");
  EXPECT_EQ(p.query, "feat/b");
  EXPECT_FALSE(p.open);
}

TEST(BranchPicker, WithNoMatchKeysDoNothing) {
  BranchPicker p{.base = "origin/x", .query = "zz", .highlight = 5, .open = true};
  const auto matches =
      step_branch_picker(p, {}, {.field_focused = true, .down = true, .enter = true});
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(p.highlight, 0u);
  EXPECT_TRUE(p.open);
  EXPECT_EQ(p.base, "origin/x");
}

TEST(ForceRemoveDetail, ShowsTheLastMeaningfulLineOfGitsRefusal) {
  const std::string long300(300, 'x');
  const std::string long260(260, 'y');
  struct Case {
    std::string detail;
    std::string shown;
  };
  const Case cases[] = {
      {"warning: a\nfatal: one fatal: '/w' contains modified files  \r\n\n  \n",
       "'/w' contains modified files"},
      {" \n\t\n", "Git could not remove the worktree"},
      {"", "Git could not remove the worktree"},
      {"git failed git failed exit status 128", "exit status 128"},
      {long300, std::string(259, 'x') + "\u2026"},
      {long260, long260},
  };
  for (const Case& c : cases) EXPECT_EQ(force_remove_detail_line(c.detail), c.shown) << c.detail;
}

TEST(SettingsNote, ProxyIsDetectedBySetVariablesButNotByHttpProxy) {
  const auto with = [](std::set<std::string> names) {
    return shell_proxy_detected([&](const char* n) { return names.contains(n); });
  };
  EXPECT_TRUE(with({"ALL_PROXY"}));
  EXPECT_TRUE(with({"https_proxy"}));
  EXPECT_FALSE(with({"HTTP_PROXY", "http_proxy"}));
  EXPECT_FALSE(with({}));
}

TEST(ModalSubmit, NewWorktreeRefusesEmptyAndOptionLikeNamesWithoutQueuing) {
  AppFixture f;
  f.finish_pending();
  const auto project = morv_core::ProjectId::random();
  struct Case {
    std::string name, base;
    std::string toast, error;
  };
  const Case cases[] = {
      {"   ", "main", "Worktree name required", ""},
      {"--orphan", "main", "", "branch name must not begin with '-': --orphan"},
      {"feat", " -b x ", "", "base branch must not begin with '-': -b x"},
  };
  for (const Case& c : cases) {
    clear_toast(f.app());
    modal_state(f.app()).error.clear();
    modal_state(f.app()).shown = ModalKind::of(ModalForm::NewWorktree, project);
    modal_state(f.app()).new_worktree.name = c.name;
    modal_state(f.app()).new_worktree.branch.base = c.base;
    submit_modal(modal_state(f.app()), f.app());
    EXPECT_TRUE(pending_actions(f.app()).empty()) << c.name;
    EXPECT_TRUE(modal_state(f.app()).shown.is_open()) << c.name;
    EXPECT_EQ(toast_text(f.app()), c.toast) << c.name;
    EXPECT_EQ(modal_state(f.app()).error, c.error) << c.name;
    EXPECT_EQ(modal_state(f.app()).new_worktree.name, c.name) << "the typed name stays for a fix";
  }
}

TEST(ModalSubmit, EachFormQueuesItsCommandAndCloses) {
  AppFixture f;
  f.finish_pending();
  const auto project = morv_core::ProjectId::random();

  modal_state(f.app()).shown = ModalKind::of(ModalForm::NewWorktree, project);
  modal_state(f.app()).new_worktree.name = " feat/x ";
  modal_state(f.app()).new_worktree.branch.base = "origin/main";
  submit_modal(modal_state(f.app()), f.app());
  EXPECT_FALSE(modal_state(f.app()).shown.is_open());
  EXPECT_EQ(modal_state(f.app()).new_worktree.name, "");
  EXPECT_EQ(modal_state(f.app()).new_worktree.branch.base, "origin/main") << "the base stays";
  ASSERT_EQ(pending_actions(f.app()).size(), 1u);
  EXPECT_TRUE(
      std::holds_alternative<pending::CreatingWorktree>(pending_actions(f.app()).begin()->second));
  f.finish_pending();

  const struct {
    ModalForm kind;
    std::size_t variant_index;
  } kinds[] = {
      {ModalForm::ProjectDefaultBase, PendingAction(pending::SavingDefaultBase{}).index()},
      {ModalForm::RemoveProject, PendingAction(pending::RemovingProject{}).index()},
  };
  for (const auto& k : kinds) {
    modal_state(f.app()).shown = ModalKind::of(k.kind, project);
    submit_modal(modal_state(f.app()), f.app());
    EXPECT_FALSE(modal_state(f.app()).shown.is_open());
    ASSERT_EQ(pending_actions(f.app()).size(), 1u);
    EXPECT_EQ(pending_actions(f.app()).begin()->second.index(), k.variant_index);
    f.finish_pending();
  }

  // Force removal needs the refused worktree's project; it carries the path,
  // the anchor and force.
  modal_state(f.app()).shown = ModalKind::of(ModalForm::ForceRemoveWorktree, project);
  modal_state(f.app()).force_remove.project.reset();
  submit_modal(modal_state(f.app()), f.app());
  EXPECT_TRUE(modal_state(f.app()).shown.is_open());
  EXPECT_TRUE(pending_actions(f.app()).empty());
  modal_state(f.app()).force_remove.project = project;
  modal_state(f.app()).force_remove.path = "/w/one";
  modal_state(f.app()).anchor = ImVec2(7, 9);
  submit_modal(modal_state(f.app()), f.app());
  ASSERT_EQ(pending_actions(f.app()).size(), 1u);
  const auto* removing =
      std::get_if<pending::RemovingWorktree>(&pending_actions(f.app()).begin()->second);
  ASSERT_NE(removing, nullptr);
  EXPECT_EQ(removing->path, "/w/one");
  EXPECT_TRUE(removing->force);
  EXPECT_EQ(removing->anchor.x, 7);
  f.finish_pending();

  // Settings saves the trimmed proxies, blanks as blanks.
  modal_state(f.app()).shown = ModalKind::settings();
  modal_state(f.app()).settings.proxy_http = "  http://u:secret@h:1 ";
  modal_state(f.app()).settings.proxy_all = "";
  modal_state(f.app()).settings.proxy_no = " localhost";
  submit_modal(modal_state(f.app()), f.app());
  f.finish_pending();
  const morv_core::AppPrefs prefs = f.runtime().prefs();
  EXPECT_EQ(prefs.http_proxy, "http://u:secret@h:1");
  EXPECT_EQ(prefs.all_proxy, "");
  EXPECT_EQ(prefs.no_proxy, "localhost");
  EXPECT_FALSE(modal_state(f.app()).shown.is_open());
}

TEST(ModalFrame, EveryFormDrawsItsCardAndOnlyRemovalsUseTheDangerColour) {
  AppFixture f;
  f.finish_pending();
  const auto project = morv_core::ProjectId::random();
  const ModalKind kinds[] = {
      ModalKind::of(ModalForm::NewWorktree, project),
      ModalKind::of(ModalForm::ProjectDefaultBase, project),
      ModalKind::of(ModalForm::RemoveProject, project),
      ModalKind::of(ModalForm::ForceRemoveWorktree, project),
      ModalKind::settings(),
  };
  for (const ModalKind& kind : kinds) {
    modal_state(f.app()).new_worktree.branch.base = "ma";
    f.app().open_modal_at(kind, ImVec2(300, 100));
    modal_state(f.app()).new_worktree.branch_options = {"main", "master", "dev"};
    modal_state(f.app()).new_worktree.branch.open = true;
    f.frame();
    f.frame({.seconds = 0.3});  // past the fade-in
    const ImDrawList* list = draw_list_of("##modal");
    ASSERT_NE(list, nullptr) << modal_title(kind.form);
    EXPECT_TRUE(bounds_of_colour(list, ui::to_imgui(ui::hex(0x14171B)))) << "header surface";
    const bool danger =
        kind.form == ModalForm::RemoveProject || kind.form == ModalForm::ForceRemoveWorktree;
    EXPECT_EQ(bounds_of_colour(list, ui::to_imgui(ui::hex(0xE06C75))).has_value(), danger)
        << modal_title(kind.form);
    f.finish_pending();
  }
  modal_state(f.app()).shown = ModalKind::closed();
}

// The 15-point title makes the header a fraction of a pixel taller than a
// whole number; its fill must still end with the rule under it, or the
// pixel row below the rule is tinted with the header's colour.
TEST(ModalFrame, HeaderFillLeavesNoFaintRowUnderItsRule) {
  AppFixture f;
  f.finish_pending();
  const ImU32 fill = ui::to_imgui(ui::hex(0x14171B)), rule = ui::to_imgui(ui::hex(0x2A2F36));
  const ModalKind kinds[] = {
      ModalKind::of(ModalForm::NewWorktree, morv_core::ProjectId::random()),
      ModalKind::settings(),
  };
  for (const float scale : {1.0f, 1.5f}) {
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(scale, scale);
    for (const ModalKind& kind : kinds) {
      const std::string what = modal_title(kind.form) + " at scale " + std::to_string(scale);
      // Settings opens at y 40 from its shortcut; the window sits 8 below.
      f.app().open_modal_at(kind, ImVec2(540, 40));
      f.frame();
      f.frame({.seconds = 0.3});
      const ImGuiWindow* window = ImGui::FindWindowByName("##modal");
      const ImDrawList* list = draw_list_of("##modal");
      ASSERT_TRUE(window != nullptr && list != nullptr) << what;
      // The header is the top 60 points of the card. Its fill's feathered
      // edge ends in vertices of its colour with no alpha.
      float fill_bottom = -1, rule_top = FLT_MAX, rule_bottom = -1;
      for (const ImDrawVert& v : list->VtxBuffer) {
        if (v.pos.y > window->Pos.y + 60) continue;
        if ((v.col | IM_COL32_A_MASK) == fill) fill_bottom = std::max(fill_bottom, v.pos.y);
        if (v.col == rule && v.pos.y > window->Pos.y + 20) {
          rule_top = std::min(rule_top, v.pos.y);
          rule_bottom = std::max(rule_bottom, v.pos.y);
        }
      }
      ASSERT_GT(rule_bottom, rule_top) << what << ": the rule under the header";
      EXPECT_LE(fill_bottom, rule_bottom + 1e-3f) << what << ": the fill reaches below the rule";
      EXPECT_GT(fill_bottom, rule_top) << what << ": a gap between the fill and the rule";
      f.finish_pending();
    }
  }
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
  modal_state(f.app()).shown = ModalKind::closed();
}

}  // namespace
}  // namespace morv_native::testing

namespace morv_native::testing {
namespace {

// ImGui's text field undoes its edit on Escape; the form must keep what was
// typed when Escape closes the modal.
TEST(ModalFrame, EscapeClosesTheFormAndKeepsTheTypedName) {
  AppFixture f;
  f.finish_pending();
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Escape] = ui::key::Escape;
  modal_state(f.app()).new_worktree.name = "";
  f.app().open_modal_at(ModalKind::of(ModalForm::NewWorktree, morv_core::ProjectId::random()),
                        ImVec2(300, 100));
  f.frame({.seconds = 0.3});
  const ImGuiWindow* modal = ImGui::FindWindowByName("##modal");
  ASSERT_NE(modal, nullptr);
  // The name field: below the header, the project row and its label.
  const ImVec2 field = modal->Pos + ImVec2(100, 126);
  f.frame({.mouse = field, .mouse_down = true});
  f.frame({.events = {press(field), release(field)}, .mouse = field});
  ASSERT_NE(ImGui::GetActiveID(), 0u) << "the name field is being edited";
  io.AddInputCharactersUTF8("feat/x");
  f.frame({.mouse = field});
  ASSERT_EQ(modal_state(f.app()).new_worktree.name, "feat/x");
  io.KeysDown[ui::key::Escape] = true;
  f.frame({.events = {key_press(ui::key::Escape)}, .mouse = field});
  io.KeysDown[ui::key::Escape] = false;
  f.frame({.mouse = field});
  EXPECT_FALSE(modal_state(f.app()).shown.is_open());
  EXPECT_EQ(modal_state(f.app()).new_worktree.name, "feat/x");
  f.finish_pending();
}

}  // namespace
}  // namespace morv_native::testing

namespace morv_native::testing {
namespace {

// The window takes its form's height as drawn with the real fonts, so no
// form clips its footer or scrolls, whatever its content: an open branch
// list, a refusal line, a wrapped path and git detail. The first frame,
// still faded out, uses the estimate and asks for the next frame at once.
TEST(ModalFrame, EachWindowIsAsTallAsItsForm) {
  AppFixture f;
  f.finish_pending();
  const auto project = morv_core::ProjectId::random();
  const auto new_worktree = ModalKind::of(ModalForm::NewWorktree, project);
  struct Case {
    ModalKind kind;
    bool list_open = false;
    int branches = 0;
    std::string refusal;
  };
  const Case cases[] = {
      {new_worktree},
      {new_worktree, false, 0, "worktree name must not start with '-'"},
      {new_worktree, true, 0},
      {new_worktree, true, 3},
      {new_worktree, true, 40, "worktree name must not start with '-'"},
      {ModalKind::of(ModalForm::ProjectDefaultBase, project)},
      {ModalKind::of(ModalForm::RemoveProject, project)},
      {ModalKind::of(ModalForm::ForceRemoveWorktree, project)},
      {ModalKind::settings()},
  };
  modal_state(f.app()).force_remove.path =
      "/home/someone/projects/a-repository-with-a-long-name/worktrees/a-repository-with-a-long-"
      "name/feature-branch-with-a-long-name";
  modal_state(f.app()).force_remove.detail =
      "git failed (128): fatal: '/home/someone/projects/a-repository-with-a-long-name/worktrees/"
      "feature-branch-with-a-long-name' contains modified or untracked files, use --force to "
      "delete it";
  std::map<std::string, float> heights;
  for (const Case& c : cases) {
    const std::string what = modal_title(c.kind.form) + (c.list_open ? " list " : " ") +
                             std::to_string(c.branches) + (c.refusal.empty() ? "" : " refused");
    f.app().open_modal_at(c.kind, ImVec2(300, 60));
    modal_state(f.app()).new_worktree.branch_options.clear();
    for (int i = 0; i < c.branches; ++i)
      modal_state(f.app()).new_worktree.branch_options.push_back(fmt::format("b{}", i));
    modal_state(f.app()).new_worktree.branch.open = c.list_open;
    f.frame();
    modal_state(f.app()).error = c.refusal;
    f.frame({.seconds = 0.3});
    f.frame();
    const ImGuiWindow* window = ImGui::FindWindowByName("##modal");
    ASSERT_NE(window, nullptr) << what;
    const float form = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
    EXPECT_GT(form, 150) << what;
    EXPECT_EQ(window->Size.y, std::ceil(form)) << what;
    EXPECT_EQ(window->ScrollMax.y, 0) << what;
    EXPECT_LE(window->Pos.y + window->Size.y, 720 - 10) << what << ": off the screen";
    heights[what] = window->Size.y;
    f.finish_pending();
  }
  modal_state(f.app()).shown = ModalKind::closed();
  // The list and the refusal line take room; the window follows them both ways.
  EXPECT_LT(heights["New worktree 0"], heights["New worktree 0 refused"]);
  EXPECT_LT(heights["New worktree list 0"], heights["New worktree list 3"]);
  EXPECT_LT(heights["New worktree list 3"], heights["New worktree list 40 refused"]);

  // Settings outgrows its estimate: its first frame asks for the next one at
  // once, and once the window fits nothing more is asked.
  f.app().open_modal_at(ModalKind::settings(), ImVec2(300, 60));
  const auto due_now = [&] {
    f.repaint.clear();
    f.frame();
    return f.repaint.take_due(ui::RepaintSignal::Clock::now());
  };
  EXPECT_TRUE(due_now());
  EXPECT_FALSE(due_now());
  modal_state(f.app()).shown = ModalKind::closed();
}

}  // namespace
}  // namespace morv_native::testing
namespace morv_native::testing {
namespace {

// In the New worktree form's base field, as a user drives it: each press of
// Down moves the highlight one row, the field keeps the keyboard, and Enter
// takes the highlighted branch into the field.
TEST(ModalFrame, BranchPickerKeysMoveOneRowAndEnterTakesTheBranch) {
  AppFixture f;
  f.finish_pending();
  ImGuiIO& io = ImGui::GetIO();
  for (const auto& [imgui_key, key] :
       {std::pair{ImGuiKey_DownArrow, ui::key::Down}, std::pair{ImGuiKey_UpArrow, ui::key::Up},
        std::pair{ImGuiKey_Enter, ui::key::Enter}, std::pair{ImGuiKey_Escape, ui::key::Escape}}) {
    io.KeyMap[imgui_key] = key;
  }
  f.app().open_modal_at(ModalKind::of(ModalForm::NewWorktree, morv_core::ProjectId::random()),
                        ImVec2(300, 100));
  BranchPicker& picker = modal_state(f.app()).new_worktree.branch;
  modal_state(f.app()).new_worktree.branch_options = {"main", "dev", "feat/a", "feat/b"};
  f.frame({.seconds = 0.3});
  ImGuiWindow* modal = ImGui::FindWindowByName("##modal");
  ASSERT_NE(modal, nullptr);
  const ImGuiID field_id = modal->GetID("##nw-base");
  // The base field: under the name field and its own label.
  const ImVec2 field = modal->Pos + ImVec2(100, 204);
  f.frame({.mouse = field});
  f.frame({.events = {press(field)}, .mouse = field, .mouse_down = true});
  f.frame({.events = {release(field)}, .mouse = field});
  ASSERT_EQ(ImGui::GetActiveID(), field_id) << "the base field is being edited";
  ASSERT_TRUE(picker.open);
  auto key = [&](int code) {
    io.KeysDown[code] = true;
    f.frame({.events = {key_press(code)}, .mouse = field});
    f.frame({.mouse = field});
    io.KeysDown[code] = false;
    f.frame({.mouse = field});
  };
  for (const std::size_t row : {1u, 2u}) {
    key(ui::key::Down);
    EXPECT_EQ(picker.highlight, row);
    EXPECT_EQ(ImGui::GetActiveID(), field_id) << "the field keeps the keyboard";
  }
  key(ui::key::Enter);
  EXPECT_EQ(picker.base, "feat/a");
  EXPECT_FALSE(picker.open);
  EXPECT_EQ(ImGui::GetActiveID(), field_id);
  f.frame({.mouse = field});
  EXPECT_EQ(picker.base, "feat/a") << "the field shows the branch and keeps it";
  modal_state(f.app()).shown = ModalKind::closed();
  f.finish_pending();
}

}  // namespace
}  // namespace morv_native::testing
