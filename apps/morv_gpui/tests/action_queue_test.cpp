// The action queue and worker on a real runtime: order, capacity, a closed
// queue, and what each kind of action does and says when it fails.
#include "app/action_queue.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "morv_runtime/runtime.hpp"
#include "morv_runtime/runtime_testing.hpp"
#include "morv_store/store.hpp"
#include "morv_testing/git_sandbox.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "platform/desktop_deps.hpp"

namespace morv_native {
namespace {

using morv_core::command::SetProxy;

class ActionQueueTest : public ::testing::Test {
 protected:
  ActionQueueTest() {
    auto store = morv_store::Store::open(temp_.path() / "state.json");
    EXPECT_TRUE(store);
    runtime_ = std::make_shared<morv_runtime::Runtime>(std::move(*store));
    auto worker = WorkerThread::create(*morv_core::real_thread_starter());
    EXPECT_TRUE(worker);
    worker_ = std::move(*worker);
  }

  StartedQueue start() { return start_action_queue(*worker_, runtime_, repaint_, deps_); }

  static ActionCompletion next(CompletionReceiver& rx) {
    for (int i = 0; i < 4000; ++i) {
      if (auto c = rx.try_recv()) return std::move(*c);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no completion";
    return {};
  }

  std::string fail_text(const ActionKind& action) {
    auto result = run_action(*runtime_, action, deps_);
    EXPECT_FALSE(result);
    return result ? std::string() : result.error();
  }

  morv_testing::TempDir temp_;
  std::shared_ptr<morv_runtime::Runtime> runtime_;
  // The worker borrows these two, so they outlive the worker thread.
  ui::RepaintSignal repaint_;
  DesktopDeps deps_;
  std::unique_ptr<WorkerThread> worker_;
};

TEST_F(ActionQueueTest, ActionsCompleteOneAtATimeInQueueOrderAndAskForARepaint) {
  StartedQueue q = start();
  for (std::uint64_t id : {1, 2, 3}) {
    ASSERT_TRUE(q.queue.try_send({id, action::RunCommand{SetProxy{std::to_string(id), "", ""}}}));
  }
  for (std::uint64_t id : {1, 2, 3}) {
    ActionCompletion c = next(q.completions);
    EXPECT_EQ(c.id, id);
    EXPECT_TRUE(c.result && std::holds_alternative<output::Done>(*c.result));
  }
  EXPECT_EQ(runtime_->prefs().http_proxy, "3") << "the last one ran last";
  EXPECT_TRUE(repaint_.deadline()) << "the worker asks for a frame after each completion";
}

TEST_F(ActionQueueTest, HoldsOneHundredTwentyEightWaitingActionsBesideTheRunningOne) {
  StartedQueue q = start();
  {
    // The first action blocks on the store lock, so nothing else runs.
    auto held = morv_runtime::testing::hold_store(*runtime_);
    ASSERT_TRUE(q.queue.try_send({1, action::RunCommand{SetProxy{"1", "", ""}}}));
    while (q.queue.waiting() != 0) std::this_thread::yield();
    for (std::uint64_t id = 2; id <= 129; ++id) {
      ASSERT_TRUE(q.queue.try_send({id, action::RunCommand{SetProxy{"x", "", ""}}})) << id;
    }
    auto refused = q.queue.try_send({130, action::RunCommand{SetProxy{"x", "", ""}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), SendError::Full);
  }
  for (std::uint64_t id = 1; id <= 129; ++id) EXPECT_EQ(next(q.completions).id, id);
}

TEST_F(ActionQueueTest, AShutDownRuntimeEndsTheWorkerAndClosesTheQueue) {
  StartedQueue q = start();
  worker_->shutdown();
  std::expected<void, SendError> sent;
  for (int i = 0; i < 2000; ++i) {
    sent = q.queue.try_send({1, action::RunCommand{SetProxy{"x", "", ""}}});
    if (!sent && sent.error() == SendError::Closed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), SendError::Closed);
}

TEST_F(ActionQueueTest, FailuresBecomeTheirOneLineTexts) {
  const std::filesystem::path dir = temp_.path() / "plain";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(runtime_->handle(morv_core::command::AddProject{dir}));
  const morv_core::ProjectId project = runtime_->snapshot().projects.at(0).project.id;

  EXPECT_EQ(fail_text(action::ListBranches{project}),
            "Git worktrees are unavailable for directory project 'plain'");
  EXPECT_EQ(fail_text(action::RunCommand{morv_core::command::SetQuickBase{project, "main"}}),
            "Git worktrees are unavailable for directory project 'plain'")
      << "only the outermost message of an application error";
  for (const char* path : {"../x", "/etc/hosts", ""}) {
    morv_git::ChangedFile file;
    file.path = path;
    EXPECT_EQ(fail_text(action::LoadFileDiff{dir, file}),
              std::string("invalid worktree-relative path: ") + path);
  }
  morv_testing::ScopedEnv no_git("PATH", (temp_.path() / "empty").c_str());
  EXPECT_EQ(fail_text(action::ScanChanges{dir}), "git not found on PATH");
}

TEST_F(ActionQueueTest, BranchListIsSortedWithoutDuplicatesOrRemoteHeads) {
  const morv_testing::GitSandbox git(temp_.path());
  const std::filesystem::path repo = git.make_repo(temp_.path() / "repo", {});
  git.git(repo, {"branch", "zeta"});
  git.git(repo, {"branch", "Alpha"});
  git.git(repo, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  git.git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  ASSERT_TRUE(runtime_->handle(morv_core::command::AddProject{repo}));
  auto result = run_action(
      *runtime_, action::ListBranches{runtime_->snapshot().projects.at(0).project.id}, deps_);
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<output::Branches>(*result).names,
            (std::vector<std::string>{"Alpha", "main", "origin/main", "zeta"}));
}

TEST_F(ActionQueueTest, RevealOpensTheParentFolderWithTheFileManager) {
  // A stand-in xdg-open that records its arguments and exits with 3 for a
  // folder named "missing".
  const std::filesystem::path bin = temp_.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path log = temp_.path() / "args";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n"
           << "case \"$1\" in */missing) exit 3;; esac\nexit 0\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  morv_testing::ScopedEnv path("PATH", (bin.string() + ":/usr/bin:/bin").c_str());

  auto done = run_action(*runtime_, action::RevealPath{temp_.path() / "src/main.cpp"}, deps_);
  EXPECT_TRUE(done && std::holds_alternative<output::Done>(*done));
  EXPECT_EQ(fail_text(action::RevealPath{temp_.path() / "missing/file"}),
            "reveal command exited with exit status: 3");
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, (temp_.path() / "src").string());
  EXPECT_EQ(second, (temp_.path() / "missing").string());

  morv_testing::ScopedEnv nothing("PATH", (temp_.path() / "empty").c_str());
  EXPECT_EQ(fail_text(action::RevealPath{temp_.path() / "a"}), "No such file or directory");
}

}  // namespace
}  // namespace morv_native
