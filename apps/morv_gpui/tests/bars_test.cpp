// What the bars say: the title bar's breadcrumb and the Changes tab.
#include "bars.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace morv_native::testing {
namespace {

std::string joined(const std::vector<TitlePiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += (p.branch_glyph ? "[branch]" : "") + p.text + "|";
  return out;
}

TEST(Bars, TitleBreadcrumbByProjectsAndSelection) {
  ThreadHeader git{"morv", "fix parser", "no branch", true, "/r/fix"};
  ThreadHeader dir{"notes", "draft", "no branch", false, "/n"};
  struct Case {
    std::optional<ThreadHeader> header;
    bool has_projects;
    const char* text;
  };
  const Case cases[] = {
      {std::nullopt, false, "Morv|·|add a project|"},
      {std::nullopt, true, "Morv|·|select a thread|"},
      {git, true, "morv|↗|fix parser|/|[branch]no branch|"},
      {dir, true, "notes|↗|draft|/|directory|"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(title_pieces(c.header, c.has_projects)), c.text);
}

TEST(Bars, ChangesTabCountsOnlyThisWorktreesListedFiles) {
  AppFixture f;
  EXPECT_EQ(changes_tab_label(f.app(), "/r/a"), "Changes");
  f.app().diff_worktree = "/r//a/";
  f.app().changes.resize(3);
  EXPECT_EQ(changes_tab_label(f.app(), "/r/a"), "Changes 3");
  EXPECT_EQ(changes_tab_label(f.app(), "/r/b"), "Changes") << "another thread's worktree";
  f.app().changes.clear();
  EXPECT_EQ(changes_tab_label(f.app(), "/r/a"), "Changes");
}

}  // namespace
}  // namespace morv_native::testing
