// What the thread rows show: which threads get rows, the mark state, the
// right-hand label, the tooltip and the width split.
#include "views/thread_rows.hpp"

#include <gtest/gtest.h>

namespace morv_native {
namespace {

using morv_core::AgentKind;
using morv_core::SessionStatus;
using morv_pty::TurnActivity;

morv_core::AgentThread thread_at(std::string title, std::filesystem::path path) {
  morv_core::AgentThread t;
  t.id = morv_core::ThreadId::random();
  t.title = std::move(title);
  t.workspace.path = std::move(path);
  return t;
}

TEST(ThreadRows, GitRowsFollowTheWorktreeListAndTakeTheFirstMatchingThread) {
  morv_core::ProjectSnapshot ps;
  ps.project.kind = morv_core::ProjectKind::Git;
  ps.worktrees = {{"/r/main", std::string("main"), true},
                  {"/r/orphan", std::string("x"), false},
                  {"/r/feat", std::nullopt, false}};
  ps.threads = {thread_at("feat", "/r//feat/"), thread_at("second on feat", "/r/feat"),
                thread_at("root", "/r/main"), thread_at("gone", "/r/removed")};
  morv_core::TermSession s1, s2;
  s1.thread_id = ps.threads[0].id;
  s1.agent = AgentKind::Codex{};
  s2.thread_id = ps.threads[0].id;
  s2.agent = AgentKind::Claude{};
  ps.sessions = {s1, s2};

  const auto rows = thread_rows(ps);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].thread->title, "root");
  EXPECT_FALSE(rows[0].shown_agent) << "no selected agent and no session";
  EXPECT_EQ(rows[1].thread->title, "feat") << "path equality by components";
  ASSERT_TRUE(rows[1].session);
  EXPECT_EQ(rows[1].session->agent, AgentKind(AgentKind::Codex{})) << "the first running session";
  EXPECT_EQ(rows[1].shown_agent, AgentKind(AgentKind::Codex{}));

  ps.threads[0].selected_agent = AgentKind::Pi{};
  EXPECT_EQ(thread_rows(ps)[1].shown_agent, AgentKind(AgentKind::Pi{}))
      << "the selected agent wins over the session's";

  ps.project.kind = morv_core::ProjectKind::Directory;
  EXPECT_EQ(thread_rows(ps).size(), 4u) << "directory projects: every thread";
}

// Choosing another agent stops the thread's first one: its session stays
// listed, ended, before the one that took its place.
TEST(ThreadRows, TheRowShowsTheAgentRunningNowElseTheOneStartedLast) {
  struct Case {
    const char* why;
    std::vector<std::pair<AgentKind, SessionStatus>> sessions;  // in the order started
    AgentKind shown;
    AgentMarkState state;
  };
  const Case cases[] = {
      {"Pi stopped, then Codex running",
       {{AgentKind::Pi{}, SessionStatus::Stopped{}},
        {AgentKind::Codex{}, SessionStatus::Running{}}},
       AgentKind::Codex{},
       AgentMarkState::Working},
      {"Pi stopped, then a custom agent that failed to start",
       {{AgentKind::Pi{}, SessionStatus::Stopped{}},
        {AgentKind::Custom{"no-such-agent", {}}, SessionStatus::Exited{127}}},
       AgentKind::Custom{"no-such-agent", {}},
       AgentMarkState::Failed},
      {"a running agent before one that ended",
       {{AgentKind::Codex{}, SessionStatus::Running{}},
        {AgentKind::Claude{}, SessionStatus::Exited{0}}},
       AgentKind::Codex{},
       AgentMarkState::Working},
  };
  for (const Case& c : cases) {
    morv_core::ProjectSnapshot ps;
    ps.project.kind = morv_core::ProjectKind::Directory;
    ps.threads = {thread_at("t", "/d"), thread_at("other", "/d")};
    for (const auto& [agent, status] : c.sessions) {
      morv_core::TermSession s;
      s.thread_id = ps.threads[0].id;
      s.agent = agent;
      s.status = status;
      ps.sessions.push_back(s);
    }
    const auto rows = thread_rows(ps);
    ASSERT_EQ(rows.size(), 2u) << c.why;
    ASSERT_TRUE(rows[0].session) << c.why;
    EXPECT_EQ(rows[0].shown_agent, c.shown) << c.why;
    EXPECT_EQ(mark_state(rows[0].session, TurnActivity::Working), c.state) << c.why;
    EXPECT_EQ(rows[1].session, nullptr) << c.why << ": another thread's sessions are not its";
  }
}

TEST(ThreadRows, MarkStateFromTheSessionAndItsTurn) {
  struct Case {
    std::optional<SessionStatus> status;
    std::optional<TurnActivity> activity;
    AgentMarkState state;
    const char* word;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, AgentMarkState::Idle, "ready"},
      {SessionStatus::Stopped{}, std::nullopt, AgentMarkState::Finished, "last run completed"},
      {SessionStatus::Exited{0}, std::nullopt, AgentMarkState::Finished, "last run completed"},
      {SessionStatus::Exited{1}, TurnActivity::Working, AgentMarkState::Failed, "last run failed"},
      {SessionStatus::Running{}, TurnActivity::Working, AgentMarkState::Working, "running"},
      {SessionStatus::Running{}, TurnActivity::Idle, AgentMarkState::Idle, "ready"},
      {SessionStatus::Running{}, std::nullopt, AgentMarkState::Idle, "ready"},
      {SessionStatus::Running{}, TurnActivity::Finished, AgentMarkState::Finished,
       "last run completed"},
      {SessionStatus::Running{}, TurnActivity::Failed, AgentMarkState::Failed, "last run failed"},
  };
  for (const Case& c : cases) {
    morv_core::TermSession s;
    if (c.status) s.status = *c.status;
    const AgentMarkState state = mark_state(c.status ? &s : nullptr, c.activity);
    EXPECT_EQ(state, c.state) << c.word;
    EXPECT_STREQ(mark_state_word(state), c.word);
  }
}

TEST(ThreadRows, LabelsAndTooltipsByKindHoverAndRemoval) {
  const morv_core::WorktreeView main{"/r", std::string("main"), true};
  const morv_core::WorktreeView feature{"/r/f", std::string("feature/x"), false};
  const morv_core::WorktreeView detached{"/r/d", std::nullopt, false};
  const morv_core::AgentThread t = thread_at("t", "/r");
  const ThreadRow main_row{&t, &main}, feature_row{&t, &feature}, detached_row{&t, &detached},
      dir_row{&t, nullptr};
  ThreadRow agent_row{&t, &feature};
  agent_row.shown_agent = AgentKind::Claude{};

  struct Case {
    const char* name;
    const ThreadRow& row;
    bool hovered, pending;
    const char* label;
    const char* tooltip;
  };
  const Case cases[] = {
      {"root", main_row, false, false, "main  root",
       "Project root · the original repository directory"},
      {"root hovered keeps its label", main_row, true, false, "main  root",
       "Project root · the original repository directory"},
      {"root removing", main_row, false, true, "removing…",
       "Removal queued · this worktree stays visible until Git finishes"},
      {"branch", feature_row, false, false, "feature/x", ""},
      {"hovered: the × instead", feature_row, true, false, "", ""},
      {"removing", feature_row, true, true, "removing…",
       "Removal queued · this worktree stays visible until Git finishes"},
      {"detached", detached_row, false, false, "no branch",
       "Detached HEAD · this worktree is not currently checked out on a branch"},
      {"directory", dir_row, false, false, "shared dir",
       "Independent coding-agent thread · shares this project directory"},
      {"with an agent", agent_row, false, false, "feature/x", "Claude Code · running"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_label(c.row, c.hovered, c.pending), c.label) << c.name;
    EXPECT_EQ(row_tooltip(c.row, c.pending, AgentMarkState::Working), c.tooltip) << c.name;
  }
  ThreadRow dir_agent{&t, nullptr};
  dir_agent.shown_agent = AgentKind::Custom{"my-agent", {}};
  EXPECT_EQ(row_tooltip(dir_agent, false, AgentMarkState::Idle),
            "Independent coding-agent thread · shares this project directory\nmy-agent · ready");
}

TEST(ThreadRows, TitleAndLabelShareTheRow) {
  struct Case {
    float space, title, label;
    RowSplit split;
  };
  const Case cases[] = {
      {200, 80, 60, {140, 60}},    // both fit: the title gets all but the label
      {200, 150, 150, {92, 108}},  // title kept at 46 %, the label the rest
      {200, 60, 180, {60, 140}},   // a short title keeps its width
      {200, 190, 40, {160, 40}},   // a short label keeps its width
      {0, 10, 10, {0, 0}},
  };
  for (const Case& c : cases) {
    const RowSplit s = split_row(c.space, c.title, c.label);
    EXPECT_FLOAT_EQ(s.title, c.split.title) << c.title << "/" << c.label;
    EXPECT_FLOAT_EQ(s.label, c.split.label) << c.title << "/" << c.label;
  }
}

}  // namespace
}  // namespace morv_native
