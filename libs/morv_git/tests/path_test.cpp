#include "morv_git/path.hpp"

#include <gtest/gtest.h>

namespace morv_git {
namespace {

TEST(WorktreePathTest, Rule) {
  struct Case {
    const char* top;
    const char* tmpl;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/app", "../worktrees/{repo}", "feat/a", "/x/worktrees/app/feat-a"},
      {"/x/app", "/srv/wt", "fix:1", "/srv/wt/app/fix-1"},
      {"/x/app", "trees", "a\\b", "/x/app/trees/app/a-b"},
      {"/x/app", "/srv/{repo}-wt/{repo}", "n", "/srv/app-wt/app/n"},
      {"/x/app", "", "n", "/x/app/app/n"},
      {"/", "../worktrees/{repo}", "n", "/worktrees/repo/n"},
      // An empty name is the base itself; ".." is resolved like any component.
      {"/x/app", "../worktrees/{repo}", "", "/x/worktrees/app"},
      {"/x/app", "../worktrees/{repo}", "..", "/x/worktrees"},
      // A "/" in the name never makes a subdirectory.
      {"/x/app", "../worktrees/{repo}", "a/../b", "/x/worktrees/app/a-..-b"},
      {"/x/app/", "./wt//{repo}/", "n", "/x/app/wt/app/n"},
      {"/x/a\xFFp", "../worktrees/{repo}", "n", "/x/worktrees/repo/n"},
      {"/x/app/..", "{repo}", "n", "/x/repo/n"},
      {"/x/app", "../w t/{repo}", "caf\xC3\xA9 .x", "/x/w t/app/caf\xC3\xA9 .x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.top) + " | " + c.tmpl + " | " + c.name);
    EXPECT_EQ(path::worktree_path(c.top, c.tmpl, c.name).native(), c.expected);
  }
}

}  // namespace
}  // namespace morv_git
