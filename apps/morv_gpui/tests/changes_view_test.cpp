// The Changes view: the tree's shape, order and folding, status letters and
// colours, the column's texts; the diff pane's messages, notes, column
// width and the rows it paints (kinds, signs, line numbers), only those in
// view. Drawing is tested with a recording `FakeViewRequests`; what the
// application does with a pick, on a real runtime.
#include "views/changes_view.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fake_view_requests.hpp"
#include "headless_ui.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/git_sandbox.hpp"
#include "morv_testing/temp_dir.hpp"
#include "ui/colour.hpp"
#include "views/change_tree.hpp"
#include "views/diff_view.hpp"

namespace morv_native::testing {
namespace {

using morv_git::ChangeKind;
using morv_git::RowKind;

morv_git::ChangedFile file(std::string path, ChangeKind kind = ChangeKind::modified,
                           std::optional<std::string> old_path = std::nullopt) {
  morv_git::ChangedFile f;
  f.path = std::move(path);
  f.kind = kind;
  f.old_path = std::move(old_path);
  return f;
}

std::vector<std::string> dir_names(const ChangeTreeDir& d) {
  std::vector<std::string> out;
  for (const auto& [name, child] : d.dirs) out.push_back(name);
  return out;
}

TEST(ChangeTree, DirectoriesComeFromPathsInByteOrderWithFilesInListOrder) {
  const std::vector<morv_git::ChangedFile> changes{file("a.txt"),    file("src/ui/b.rs"),
                                                   file("src/c.rs"), file("Zeta/x"),
                                                   file("./top"),    file("lib//deep/./y")};
  const ChangeTreeDir root = build_change_tree(changes);
  EXPECT_EQ(dir_names(root), (std::vector<std::string>{"Zeta", "lib", "src"}));
  EXPECT_EQ(root.files, (std::vector<std::size_t>{0, 4})) << "\"./top\" has one component";
  const ChangeTreeDir& src = root.dirs.at("src");
  EXPECT_EQ(dir_names(src), std::vector<std::string>{"ui"});
  EXPECT_EQ(src.files, std::vector<std::size_t>{2});
  EXPECT_EQ(src.dirs.at("ui").files, std::vector<std::size_t>{1});
  EXPECT_EQ(root.dirs.at("lib").dirs.at("deep").files, std::vector<std::size_t>{5});
}

TEST(ChangeTree, EveryKindHasItsLetterAndColour) {
  const struct {
    ChangeKind kind;
    char letter;
    std::uint32_t rgb;
  } cases[] = {
      {ChangeKind::added, 'A', 0x6BBF7A},    {ChangeKind::modified, 'M', 0xD9A441},
      {ChangeKind::deleted, 'D', 0xE06C75},  {ChangeKind::renamed, 'R', 0x72B7F2},
      {ChangeKind::copied, 'C', 0x72B7F2},   {ChangeKind::type_changed, 'T', 0xD9A441},
      {ChangeKind::unmerged, 'U', 0xE06C75}, {ChangeKind::untracked, '?', 0x919AA8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(change_letter(c.kind), c.letter);
    EXPECT_EQ(change_colour(c.kind), ui::hex(c.rgb)) << c.letter;
  }
  EXPECT_EQ(change_display_name("src/ui/b.rs"), "b.rs");
  EXPECT_EQ(change_display_name("src/.."), "src/..");
}

TEST(ChangeTree, ShownPathsReplaceBytesThatAreNotUtf8) {
  EXPECT_EQ(change_display_name("d\xFF/caf\xE9.txt"), "caf\uFFFD.txt");
  EXPECT_EQ(change_display_name("d\xFF/.."), "d\uFFFD/..");
  EXPECT_EQ(change_path_text(file("caf\xE9.txt"), " "), "caf\uFFFD.txt");
  EXPECT_EQ(change_path_text(file("n\xE9w", ChangeKind::renamed, "\xFFold"), "  "),
            "\uFFFDold  \u2192  n\uFFFDw");
}

// The Changes view over the whole screen, in a window of its own.
void draw_surface(const ui::Context& ctx, ChangesViewState& state, ViewRequests& requests) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(1080, 720));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##surface", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::PopStyleVar();  // as a panel does: read as it begins
  draw_changes_view(ctx, ImRect(0, 0, 1080, 720), state, requests);
  ImGui::End();
}

// A click on the row of the tree at `y`: two frames, press and release.
template <class Fixture>
void click_row(Fixture& f, float y) {
  const ImVec2 at(100, y);
  f.draw({.mouse = at, .mouse_down = true});
  f.draw({.mouse = at});
}

// The view listing `changes` of a worktree, with no scan pending, drawn
// with a recording `FakeViewRequests`.
struct ChangesOnFake {
  HeadlessViews views;
  FakeViewRequests requests;
  ChangesViewState state;
  explicit ChangesOnFake(std::vector<morv_git::ChangedFile> changes) {
    state.shown = true;
    state.worktree = "/r/wt";
    state.files = std::move(changes);
  }
  void draw(const FrameScript& script = {}) {
    views.frame(script, [&](const ui::Context& ctx) { draw_surface(ctx, state, requests); });
  }
  void click(float y) { click_row(*this, y); }
};

// The app showing `changes` of a worktree, with no scan pending: what it
// does with what the view asks.
struct ChangesFixture {
  AppFixture f;
  explicit ChangesFixture(std::vector<morv_git::ChangedFile> changes) {
    f.finish_pending();
    changes_state(f.app()).shown = true;
    changes_state(f.app()).worktree = f.dir() / "wt";
    changes_state(f.app()).files = std::move(changes);
  }
  void draw(const FrameScript& script = {}) {
    const ui::FrameInput input = begin_frame(script);
    const ui::Context ctx(input, f.fonts, f.repaint, &f.window);
    draw_surface(ctx, changes_state(f.app()), f.app());
    ImGui::Render();
  }
  void click(float y) { click_row(*this, y); }
};

// Tree rows start below the 38-point header; directories are 24 points,
// files 25.
TEST(ChangesView, FoldingHidesADirectoryAndUnfoldingRestoresItsInnerState) {
  ChangesFixture c({file("a.txt"), file("src/ui/b.rs"), file("src/c.rs")});
  c.draw();
  c.click(38 + 24 + 12);  // src/ui
  EXPECT_EQ(changes_state(c.f.app()).collapsed_dirs, std::set<std::string>{"src/ui"});
  c.click(38 + 12);  // src
  EXPECT_EQ(changes_state(c.f.app()).collapsed_dirs, (std::set<std::string>{"src", "src/ui"}));
  c.click(38 + 12);
  EXPECT_EQ(changes_state(c.f.app()).collapsed_dirs, std::set<std::string>{"src/ui"})
      << "ui stays folded";
  EXPECT_TRUE(pending_actions(c.f.app()).empty()) << "folding requests nothing";

  // Rows now: src, ui (folded), c.rs, a.txt. A click on c.rs selects it and
  // asks for its comparison.
  c.click(38 + 24 + 24 + 12);
  EXPECT_EQ(changes_state(c.f.app()).selected, std::filesystem::path("src/c.rs"));
  ASSERT_EQ(pending_actions(c.f.app()).size(), 1u);
  const auto* loading =
      std::get_if<pending::LoadingDiff>(&pending_actions(c.f.app()).begin()->second);
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->file, "src/c.rs");
  c.f.finish_pending();
}

TEST(ChangesView, ColumnTextsFollowScanningAndErrors) {
  ChangesOnFake c({});
  const ImU32 blue = ui::to_imgui(ui::hex(0x72B7F2));
  const ImU32 red = ui::to_imgui(ui::hex(0xE06C75));
  c.draw();
  EXPECT_FALSE(bounds_of_colour(draw_list_of("##surface"), red)) << "No local changes is grey";
  c.state.error = "fatal: not a git repository";
  c.draw();
  EXPECT_TRUE(bounds_of_colour(draw_list_of("##surface"), red)) << "Could not load changes";

  // While the scan is pending (asking for it cleared the error) the title
  // turns blue and Refresh asks for nothing more.
  c.state.clear_error();
  c.requests.scans.push_back(*c.state.worktree);
  c.draw();
  EXPECT_TRUE(bounds_of_colour(draw_list_of("##surface"), blue));
  c.click(19);
  EXPECT_TRUE(c.requests.requests.empty());
}

// A hovered file shows its path in a tooltip whose text keeps clear of its
// frame.
TEST(ChangesView, AFilesTooltipKeepsItsTextInsideItsFrame) {
  ChangesOnFake c({file("a.txt")});
  const ImVec2 row(100, 38 + 12);
  for (int frame = 0; frame < 3; ++frame) c.draw({.mouse = row});
  const ImGuiWindow* tip = shown_overlay(ImGuiWindowFlags_Tooltip);
  ASSERT_NE(tip, nullptr);
  EXPECT_GE(inset_of_colour(*tip, ui::to_imgui(ui::hex(0xB8C0CC))), 4.0f);
}

class ChangesOfARealWorktree : public ::testing::Test {
 protected:
  std::filesystem::path make_repo(const std::string& name,
                                  const morv_testing::GitSandbox::Files& files) {
    return sandbox_.make_repo(tmp_.path() / name, files);
  }
  void run(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    sandbox_.git(dir, args);
  }

  morv_testing::TempDir tmp_;
  morv_testing::GitSandbox sandbox_{tmp_.path()};
};

// File names are bytes: a file whose name is not UTF-8, picked in the tree,
// must have its comparison loaded, not a failure to read a decoded name.
TEST_F(ChangesOfARealWorktree, PickingAFileWhoseNameIsNotUtf8LoadsItsDiff) {
  const std::filesystem::path repo =
      make_repo("wt", {{"caf\xE9.txt", "a\nb\n"}, {"old.txt", "o\n"}});
  morv_testing::write_file(repo / "caf\xE9.txt", "a\nB\n");
  run(repo, {"mv", "old.txt", "n\xE9w.txt"});
  ChangesFixture c({});
  changes_state(c.f.app()).worktree = repo;
  c.f.app().request_worktree_changes(repo);
  c.f.finish_pending();
  ASSERT_EQ(changes_state(c.f.app()).files.size(), 2u) << changes_state(c.f.app()).error;
  EXPECT_EQ(changes_state(c.f.app()).files[1].old_path, "old.txt");

  // Rows: caf\xE9.txt, then n\xE9w.txt, each 25 points below the header.
  const struct {
    float y;
    std::string path;
    std::vector<std::optional<std::string_view>> old_texts, new_texts;
  } picks[] = {
      {38 + 25 + 12, "n\xE9w.txt", {"o"}, {"o"}},
      {38 + 12, "caf\xE9.txt", {"a", "b"}, {"a", "B"}},
  };
  for (const auto& pick : picks) {
    SCOPED_TRACE(morv_git::display_path(pick.path));
    c.draw();
    c.click(pick.y);
    EXPECT_EQ(changes_state(c.f.app()).selected, std::filesystem::path(pick.path));
    c.f.finish_pending();
    EXPECT_EQ(changes_state(c.f.app()).error, "");
    ASSERT_TRUE(changes_state(c.f.app()).file_diff);
    const morv_git::FileDiff& d = *changes_state(c.f.app()).file_diff;
    EXPECT_EQ(d.file.path, pick.path);
    std::vector<std::optional<std::string_view>> old_texts, new_texts;
    for (const morv_git::DiffRow& r : d.rows) {
      old_texts.push_back(r.old_text);
      new_texts.push_back(r.new_text);
    }
    EXPECT_EQ(old_texts, pick.old_texts);
    EXPECT_EQ(new_texts, pick.new_texts);
  }
}

// Rows only point at their texts: `text` must outlive the row.
morv_git::DiffRow row(RowKind kind, std::optional<std::uint32_t> old_no,
                      std::optional<std::uint32_t> new_no, std::string_view text = "x") {
  morv_git::DiffRow r;
  r.kind = kind;
  r.old_line_no = old_no;
  r.new_line_no = new_no;
  if (old_no) r.old_text = text;
  if (new_no) r.new_text = text;
  return r;
}

TEST(DiffPane, MessagesAndNotesStandInForRows) {
  EXPECT_EQ(diff_pane_message({.loading = true, .error = "x"}), "Loading file comparison\u2026");
  EXPECT_EQ(diff_pane_message({.error = "x"}), "Diff unavailable");
  EXPECT_EQ(diff_pane_message({.changes_empty = false}), "Select a changed file");
  EXPECT_EQ(diff_pane_message({}), "The worktree matches HEAD");

  const struct {
    ChangeKind kind;
    bool binary;
    bool has_rows;
    std::optional<std::string> note;
  } cases[] = {
      {ChangeKind::added, false, false, "Empty file added"},
      {ChangeKind::untracked, false, false, "Empty file added"},
      {ChangeKind::deleted, false, false, "Empty file deleted"},
      {ChangeKind::modified, false, false, "No textual line changes"},
      {ChangeKind::modified, true, false, "Binary file changed \u00b7 text comparison unavailable"},
      {ChangeKind::modified, false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    morv_git::FileDiff d;
    d.file = file("f", c.kind);
    d.binary = c.binary;
    if (c.has_rows) d.rows.push_back(row(RowKind::context, 1, 1));
    EXPECT_EQ(diff_body_note(d), c.note);
  }
}

TEST(DiffPane, ColumnsAreHalfThePaneOrWideEnoughForTheLongestLineCapped) {
  EXPECT_FLOAT_EQ(diff_column_width(800, 10), 400);
  EXPECT_FLOAT_EQ(diff_column_width(800, 1000), 4254);
  const std::string long_line(1000, 'a');
  morv_git::FileDiff d;
  d.rows.push_back(row(RowKind::added, std::nullopt, 1, long_line));
  d.rows.push_back(row(RowKind::removed, 1, std::nullopt, "\u00e9\u00e9"));
  PreparedDiff p;
  p.prepare(d);
  EXPECT_EQ(p.longest, 600u);
}

// The box of the border lines' corners in `list` between heights `top`
// and `bottom` and clear of the pane's edges: its vertical lines there.
std::optional<ImRect> vertical_rules(const ImDrawList* list, float top, float bottom) {
  std::optional<ImRect> box;
  for (const ImDrawVert& v : list->VtxBuffer) {
    if (v.col != ui::to_imgui(ui::hex(0x2A2F36)) || v.pos.x < 300 || v.pos.x > 1070 ||
        v.pos.y < top || v.pos.y > bottom)
      continue;
    if (!box) box = ImRect(v.pos, v.pos);
    box->Add(v.pos);
  }
  return box;
}

// Short lines make columns half the pane; under a vertical scroll bar they
// must still fit, or the rows scroll sideways under the fixed labels and
// their middle line leaves the labels' divider. Long lines do scroll.
TEST(DiffPane, ShortLinesNeverScrollSidewaysAndMeetTheLabelsDivider) {
  struct Case {
    const char* why;
    std::uint32_t rows;
    std::size_t line_length;
    bool sideways;
  };
  const Case cases[] = {
      {"a few short rows", 5, 1, false},
      {"short rows under a vertical scroll bar", 400, 1, false},
      {"long rows", 5, 300, true},
      {"long rows under a vertical scroll bar", 400, 300, true},
  };
  for (const Case& c : cases) {
    ChangesOnFake f({file("f.txt")});
    morv_git::FileDiff d;
    d.file = file("f.txt");
    const std::string text(c.line_length, 'x');
    for (std::uint32_t i = 1; i <= c.rows; ++i) d.rows.push_back(row(RowKind::changed, i, i, text));
    f.state.selected = "f.txt";
    f.state.file_diff = d;
    f.draw();
    f.draw();
    f.draw();
    ImGuiWindow* child = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (std::string_view(w->Name).find("##diff-rows-f.txt") != std::string_view::npos) child = w;
    }
    ASSERT_NE(child, nullptr) << c.why;
    EXPECT_EQ(child->ScrollbarY, c.rows > 100) << c.why;
    EXPECT_EQ(child->ScrollbarX, c.sideways) << c.why;
    if (c.sideways) continue;
    // The labels' strip lies 38 to 64 points down; the rows start under it.
    const auto divider = vertical_rules(draw_list_of("##surface"), 38, 64);
    const auto middle = vertical_rules(child->DrawList, 64, 104);
    ASSERT_TRUE(divider && middle) << c.why;
    EXPECT_FLOAT_EQ(divider->Min.x, middle->Min.x) << c.why;
    EXPECT_FLOAT_EQ(divider->Max.x, middle->Max.x) << c.why;
  }
}

TEST(DiffPane, PaintsOnlyVisibleRowsWithTintsSignsAndNumbers) {
  ChangesOnFake c({file("f.txt")});
  morv_git::FileDiff d;
  d.file = file("f.txt");
  for (std::uint32_t i = 1; i <= 5000; ++i) d.rows.push_back(row(RowKind::context, i, i));
  d.rows[0] = row(RowKind::changed, 1, 1);
  d.rows[1] = row(RowKind::added, std::nullopt, 2);
  d.rows[2] = row(RowKind::removed, 3, std::nullopt);
  c.state.selected = "f.txt";
  c.state.file_diff = d;
  c.draw();
  c.draw();
  ImGuiWindow* child = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("##diff-rows-f.txt") != std::string_view::npos) child = w;
  }
  ASSERT_NE(child, nullptr);
  const ImDrawList* list = child->DrawList;
  const auto green = bounds_of_colour(list, ui::to_imgui(ui::hex(0x6BBF7A)));
  const auto red = bounds_of_colour(list, ui::to_imgui(ui::hex(0xE06C75)));
  ASSERT_TRUE(green);
  ASSERT_TRUE(red);
  EXPECT_GT(green->Min.x, 540) << "the + signs sit in the right column";
  EXPECT_LT(red->Max.x, 540) << "the − signs in the left one";
  EXPECT_LT(green->Max.y, child->Pos.y + 40) << "signs only on the first rows";
  EXPECT_LT(list->VtxBuffer.Size, 100000) << "5,000 rows are not all painted";
  EXPECT_FLOAT_EQ(child->ContentSize.y, 20 * 5000.0f);
  // The tints and gutters blend over the central area's black: the scroll
  // area paints no fill of its own from its corner (ImGui may paint a
  // child's background into its parent's list).
  for (const ImDrawList* painted : {list, draw_list_of("##surface")}) {
    for (const ImDrawVert& v : painted->VtxBuffer) {
      EXPECT_FALSE(v.col == ui::to_imgui(ui::hex(0x0B0D10)) &&
                   ImLengthSqr(v.pos - child->Pos) < 0.25f)
          << "the panel fill under the rows";
    }
  }

  // A truncated comparison keeps a 25-point strip below the rows.
  c.state.file_diff->truncated = true;
  c.draw();
  EXPECT_FLOAT_EQ(child->Size.y, 720 - 64 - 25);
  EXPECT_TRUE(bounds_of_colour(draw_list_of("##surface"), ui::to_imgui(ui::hex(0xD9A441))));
}

}  // namespace
}  // namespace morv_native::testing
