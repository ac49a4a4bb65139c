#include "views/thread_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "morv_core/paths.hpp"

namespace morv_native {

std::vector<ThreadRow> thread_rows(const morv_core::ProjectSnapshot& project) {
  // A thread keeps one session per agent it has run, in the order they
  // were started: the one running, else the latest, is what the thread is
  // doing now. (Its first one may be an agent stopped when another took
  // its place.)
  const auto current_session = [&](const morv_core::ThreadId& id) {
    const morv_core::TermSession* latest = nullptr;
    for (const auto& s : project.sessions) {
      if (s.thread_id != id) continue;
      if (s.status.is<morv_core::SessionStatus::Running>()) return &s;
      latest = &s;
    }
    return latest;
  };
  const auto make = [&](const morv_core::AgentThread& t, const morv_core::WorktreeView* wt) {
    ThreadRow row{&t, wt, current_session(t.id), t.selected_agent};
    if (!row.shown_agent && row.session) row.shown_agent = row.session->agent;
    return row;
  };
  std::vector<ThreadRow> rows;
  if (project.project.kind == morv_core::ProjectKind::Directory) {
    for (const auto& t : project.threads) rows.push_back(make(t, nullptr));
    return rows;
  }
  for (const auto& wt : project.worktrees) {
    const auto it = std::find_if(
        project.threads.begin(), project.threads.end(),
        [&](const auto& t) { return morv_core::lexically_equal_paths(t.workspace.path, wt.path); });
    if (it != project.threads.end()) rows.push_back(make(*it, &wt));
  }
  return rows;
}

AgentMarkState mark_state(const morv_core::TermSession* session,
                          std::optional<morv_pty::TurnActivity> activity) {
  if (!session) return AgentMarkState::Idle;
  if (session->status.is<morv_core::SessionStatus::Stopped>()) return AgentMarkState::Finished;
  if (const auto* exited = session->status.exited())
    return exited->code == 0 ? AgentMarkState::Finished : AgentMarkState::Failed;
  switch (activity.value_or(morv_pty::TurnActivity::Idle)) {
    case morv_pty::TurnActivity::Working:
      return AgentMarkState::Working;
    case morv_pty::TurnActivity::Finished:
      return AgentMarkState::Finished;
    case morv_pty::TurnActivity::Failed:
      return AgentMarkState::Failed;
    case morv_pty::TurnActivity::Idle:
      break;
  }
  return AgentMarkState::Idle;
}

const char* mark_state_word(AgentMarkState state) {
  switch (state) {
    case AgentMarkState::Failed:
      return "last run failed";
    case AgentMarkState::Finished:
      return "last run completed";
    case AgentMarkState::Working:
      return "running";
    case AgentMarkState::Idle:
      break;
  }
  return "ready";
}

std::string row_label(const ThreadRow& row, bool hovered, bool removal_pending) {
  const std::string branch =
      row.worktree ? row.worktree->branch.value_or("no branch") : std::string();
  if (row.worktree && row.worktree->is_main)
    return removal_pending ? "removing…" : fmt::format("{}  root", branch);
  if (hovered && !removal_pending) return {};
  if (removal_pending) return "removing…";
  if (!row.worktree) return "shared dir";
  return branch;
}

std::string row_tooltip(const ThreadRow& row, bool removal_pending, AgentMarkState state) {
  if (removal_pending) return "Removal queued · this worktree stays visible until Git finishes";
  std::vector<std::string> lines;
  if (!row.worktree) {
    lines.emplace_back("Independent coding-agent thread · shares this project directory");
  } else if (row.worktree->is_main) {
    lines.emplace_back("Project root · the original repository directory");
  } else if (!row.worktree->branch) {
    lines.emplace_back("Detached HEAD · this worktree is not currently checked out on a branch");
  }
  if (row.shown_agent)
    lines.push_back(fmt::format("{} · {}", row.shown_agent->label(), mark_state_word(state)));
  std::string out;
  for (const auto& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

RowSplit split_row(float space, float title_width, float label_width) {
  const float t =
      title_width + label_width <= space ? title_width : std::min(title_width, 0.46f * space);
  if (label_width < space - t) return {space - label_width, label_width};
  return {t, space - t};
}

}  // namespace morv_native
