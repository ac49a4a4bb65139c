// Creating and removing worktrees through `Runtime::handle` on real git
// repositories: the directory rule, the progress texts, the base choice,
// git's refusals, and what happens to the worktree's thread.
#include <gtest/gtest.h>

#include "runtime_fixture.hpp"

namespace morv_runtime::testing {
namespace {

namespace cmd = morv_core::command;
using morv_core::event::Progress;

class HandleWorktrees : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    repo_ = root() / "src" / "app";
    make_repo(repo_);
    project_ = add_project(repo_);
    take_events();
  }

  // Where the default template puts a worktree of that directory name.
  fs::path worktree_dir(const std::string& name) const {
    return root() / "src" / "worktrees" / "app" / name;
  }

  std::vector<std::pair<std::string, bool>> progress(const std::vector<morv_core::Event>& events) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& p : events_of<Progress>(events)) {
      EXPECT_EQ(p.project_id, project_.id);
      out.emplace_back(p.message, p.done);
    }
    return out;
  }

  fs::path repo_;
  morv_core::Project project_;
};

TEST_F(HandleWorktrees, CreatesTheWorktreeBesideTheRepositoryAndSelectsItsThread) {
  must(cmd::CreateWorktree{project_.id, "feat/x", std::nullopt, false});

  auto dir = worktree_dir("feat-x");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(git(dir, "rev-parse --abbrev-ref HEAD"), "feat/x\n");
  auto events = take_events();
  EXPECT_EQ(progress(events),
            (std::vector<std::pair<std::string, bool>>{
                {"Creating " + dir.string() + " from main\u2026", false}, {"Done", true}}));
  auto threads = threads_of(project_.id);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[1].title, "feat-x");
  EXPECT_EQ(threads[1].workspace.path, dir);
  EXPECT_EQ(selection().thread_id, threads[1].id);
  EXPECT_EQ(data().last_selected_thread_id, threads[1].id);
  EXPECT_EQ(rt().worktrees().lock()->at(project_.id).size(), 2u);
  EXPECT_TRUE(running_sessions().empty());
}

TEST_F(HandleWorktrees, AnExplicitBaseWinsOverTheQuickBase) {
  git(repo_, "branch other");
  git(repo_, "checkout -q other");
  write_file(repo_ / "other.txt", "o\n");
  git(repo_, "add other.txt");
  git(repo_, "commit -q -m other");
  git(repo_, "checkout -q main");
  must(cmd::SetQuickBase{project_.id, "does-not-exist"});

  must(cmd::CreateWorktree{project_.id, "b", std::string("other"), false});

  EXPECT_TRUE(fs::exists(worktree_dir("b") / "other.txt"));
}

TEST_F(HandleWorktrees, CreationFailuresReportTheirStepAndSendNoDone) {
  fs::create_directories(worktree_dir("taken"));
  auto taken = handle(cmd::CreateWorktree{project_.id, "taken", std::string("main"), false});
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().message(), "path already exists: " + worktree_dir("taken").string());
  EXPECT_EQ(progress(take_events()),
            (std::vector<std::pair<std::string, bool>>{
                {"Creating " + worktree_dir("taken").string() + " from main\u2026", false}}));

  // Neither a base nor a quick base: refused before anything is sent.
  auto bare = root() / "trunk-only";
  fs::create_directories(bare);
  git(bare, "init -q -b trunk");
  write_file(bare / "f", "f\n");
  git(bare, "add f");
  git(bare, "commit -q -m f");
  auto trunk = add_project(bare);
  EXPECT_EQ(trunk.quick_base, std::nullopt);
  take_events();
  auto unset = handle(cmd::CreateWorktree{trunk.id, "n", std::nullopt, false});
  ASSERT_FALSE(unset.has_value());
  EXPECT_EQ(unset.error().message(), "quick base not set; pass base or SetQuickBase");
  EXPECT_TRUE(progress(take_events()).empty());
  EXPECT_EQ(threads_of(project_.id).size(), 1u);
}

// git fails after it made the worktree and branch when a post-checkout
// hook fails; neither may stay behind the reported failure.
TEST_F(HandleWorktrees, ACheckoutHookThatFailsLeavesNoWorktreeAndSendsNoDone) {
  const fs::path hook = repo_ / ".git" / "hooks" / "post-checkout";
  morv_testing::write_executable(hook, "#!/bin/sh\necho hook broke >&2\nexit 1\n");
  auto failed = handle(cmd::CreateWorktree{project_.id, "hooked", std::nullopt, false});

  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().message().starts_with("git failed (1): ")) << failed.error().message();
  EXPECT_NE(failed.error().message().find("hook broke"), std::string::npos);
  EXPECT_FALSE(fs::exists(worktree_dir("hooked")));
  EXPECT_EQ(git(repo_, "branch --list hooked"), "");
  EXPECT_EQ(threads_of(project_.id).size(), 1u);
  EXPECT_EQ(progress(take_events()),
            (std::vector<std::pair<std::string, bool>>{
                {"Creating " + worktree_dir("hooked").string() + " from main\u2026", false}}));

  fs::remove(hook);
  must(cmd::CreateWorktree{project_.id, "hooked", std::nullopt, false});
  EXPECT_EQ(threads_of(project_.id).size(), 2u);
}

// A full disk or a read-only data directory: git made the worktree and its
// branch, but its thread cannot be saved. Left behind, the worktree would
// have no thread and a retry would find its path taken.
TEST_F(HandleWorktrees, AWorktreeWhoseThreadCannotBeSavedIsTakenBack) {
  ops_.fail(morv_testing::FaultyFileOps::Step::Rename, ENOSPC);
  auto failed = handle(cmd::CreateWorktree{project_.id, "feat/x", std::nullopt, false});
  ops_.heal();

  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "io: " + std::generic_category().message(ENOSPC));
  EXPECT_FALSE(fs::exists(worktree_dir("feat-x")));
  EXPECT_EQ(git(repo_, "branch --list feat/x"), "");
  EXPECT_EQ(threads_of(project_.id).size(), 1u);
  EXPECT_EQ(rt().worktrees().lock()->at(project_.id).size(), 1u);
  EXPECT_EQ(progress(take_events()).back().second, false) << "no Done";

  must(cmd::CreateWorktree{project_.id, "feat/x", std::nullopt, false});
  EXPECT_EQ(threads_of(project_.id).size(), 2u);
}

TEST_F(HandleWorktrees, CreatingWithStartPiStartsPiInTheNewThread) {
  env_.set("MORV_DRY_RUN_PI", "1");

  must(cmd::CreateWorktree{project_.id, "with-pi", std::nullopt, true});

  auto thread = threads_of(project_.id).at(1);
  auto running = running_sessions();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].thread_id, thread.id);
  EXPECT_EQ(running[0].label, "Pi");
  EXPECT_EQ(selection().session_id, running[0].session_id);
  auto events = take_events();
  EXPECT_EQ(notices(events), std::vector<std::string>{"Pi started in thread"});
  // "Done" comes before the start's own events.
  auto done = std::find_if(events.begin(), events.end(), [](const morv_core::Event& e) {
    const auto* p = std::get_if<Progress>(&e);
    return p && p->done;
  });
  auto started = std::find_if(events.begin(), events.end(), [](const morv_core::Event& e) {
    return std::holds_alternative<morv_core::event::SessionChanged>(e);
  });
  EXPECT_LT(done - events.begin(), started - events.begin());
}

TEST_F(HandleWorktrees, ADirtyWorktreeIsRefusedByGitUntouchedAndThenRemovedWithForce) {
  env_.set("MORV_DRY_RUN_PI", "");
  must(cmd::CreateWorktree{project_.id, "dirty", std::nullopt, false});
  auto dir = worktree_dir("dirty");
  auto thread = threads_of(project_.id).at(1);
  must(cmd::StartAgent{thread.id, morv_core::AgentKind::Pi{}});
  write_file(dir / "scratch.txt", "uncommitted\n");
  auto before_data = data();
  auto before_selection = selection();

  auto refused = handle(cmd::RemoveWorktree{project_.id, dir, false});

  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().message().starts_with("git failed (")) << refused.error().message();
  EXPECT_TRUE(fs::exists(dir / "scratch.txt"));
  EXPECT_EQ(data(), before_data);
  EXPECT_EQ(selection(), before_selection);
  EXPECT_EQ(running_sessions().size(), 1u);

  must(cmd::RemoveWorktree{project_.id, dir, true});

  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(threads_of(project_.id).size(), 1u);
  EXPECT_TRUE(bindings_of(thread.id).empty());
  EXPECT_TRUE(running_sessions().empty());
  auto sel = selection();
  EXPECT_EQ(sel.project_id, project_.id);
  EXPECT_EQ(sel.thread_id, std::nullopt);
  EXPECT_EQ(sel.session_id, std::nullopt);
  EXPECT_EQ(data().last_selected_thread_id, std::nullopt);
  EXPECT_EQ(rt().worktrees().lock()->at(project_.id).size(), 1u);
}

// Deleted by hand and pruned, a worktree is no worktree to git: its thread
// would stay for good if only git's removal could remove it.
TEST_F(HandleWorktrees, AThreadWhoseWorktreeIsAlreadyGoneIsRemovedAllTheSame) {
  must(cmd::CreateWorktree{project_.id, "gone", std::nullopt, false});
  auto dir = worktree_dir("gone");
  auto thread = threads_of(project_.id).at(1);
  fs::remove_all(dir);
  git(repo_, "worktree prune");

  must(cmd::RemoveWorktree{project_.id, dir, false});

  EXPECT_EQ(threads_of(project_.id).size(), 1u);
  EXPECT_EQ(rt().store()->lock()->thread(thread.id), nullptr);
  EXPECT_EQ(selection().thread_id, std::nullopt);

  // With no thread either, git's refusal is the answer.
  auto refused = handle(cmd::RemoveWorktree{project_.id, dir, false});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().message().starts_with("git failed (128): fatal: "))
      << refused.error().message();
}

TEST_F(HandleWorktrees, AWorktreeWithoutAThreadIsRemovedAndItsRememberedAgentForgotten) {
  auto outside = root() / "src" / "outside";
  git(repo_, "worktree add -q -b outside " + quoted(outside));
  {
    auto store = rt().store()->lock();
    store->data().worktree_agents.insert(outside, morv_core::AgentKind::Codex{});
    ASSERT_TRUE(store->save().has_value());
  }
  // A restarted program has selected nothing yet.
  open_runtime();

  must(cmd::RemoveWorktree{project_.id, outside, false});

  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(data().worktree_agents.empty());
  EXPECT_EQ(threads_of(project_.id).size(), 1u);
  // No thread on either side counts as the same thread: the selection
  // narrows to the project.
  auto sel = selection();
  EXPECT_EQ(sel.project_id, project_.id);
  EXPECT_EQ(sel.thread_id, std::nullopt);
  EXPECT_EQ(rt().worktrees().lock()->at(project_.id).size(), 1u);
  EXPECT_EQ(events_of<morv_core::event::ProjectsChanged>(take_events()).size(), 1u);
}

}  // namespace
}  // namespace morv_runtime::testing
