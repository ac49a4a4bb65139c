// The thread rows under a project header: which threads get a row, what
// each row shows (mark state, label, tooltip) and how title and label
// share its width.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "morv_core/snapshot.hpp"
#include "morv_pty/turn_activity.hpp"
#include "views/draw.hpp"

namespace morv_native {

struct ThreadRow {
  const morv_core::AgentThread* thread = nullptr;
  const morv_core::WorktreeView* worktree = nullptr;  // none for directory rows
  const morv_core::TermSession* session = nullptr;    // its running session, else its latest
  std::optional<morv_core::AgentKind> shown_agent;
};

// Git projects: one row per listed worktree that has a thread (the first);
// directory projects: one row per thread.
std::vector<ThreadRow> thread_rows(const morv_core::ProjectSnapshot& project);

// `activity` is the live turn state of a running session, none without a
// live terminal session.
AgentMarkState mark_state(const morv_core::TermSession* session,
                          std::optional<morv_pty::TurnActivity> activity);
const char* mark_state_word(AgentMarkState state);

// The right-hand label; empty when the "×" button takes its place.
std::string row_label(const ThreadRow& row, bool hovered, bool removal_pending);

// The row's tooltip lines joined by newlines.
std::string row_tooltip(const ThreadRow& row, bool removal_pending, AgentMarkState state);

struct RowSplit {
  float title = 0;
  float label = 0;
};
// Title and label widths in a row with `space` for both.
RowSplit split_row(float space, float title_width, float label_width);

}  // namespace morv_native
