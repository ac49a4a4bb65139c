// Starts each agent in the one thread of a scratch project, waits until its
// screen has been still for a while, prints it, and stops the agent. The
// hooks call this executable back, so the side mode comes first.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "morv_core/log.hpp"
#include "morv_runtime/agent_event_mode.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_testing/snapshot_text.hpp"

namespace {

struct InfoFilter : morv_core::log::Filter {
  bool enabled(std::string_view, morv_core::log::Level level) const override {
    return level >= morv_core::log::Level::Info;
  }
};

struct StderrSink : morv_core::log::Sink {
  void write(const morv_core::log::Record& record) override {
    std::fprintf(stderr, "%s\n", morv_core::log::format_line(record).c_str());
  }
};

// The screen's rows behind a margin bar, blank rows at the bottom left out.
std::string screen_text(const morv_pty::TerminalSnapshot& snap) {
  std::string text;
  std::string pending_blank_rows;
  for (const std::string& line : morv_testing::snapshot_lines(snap)) {
    if (line.empty()) {
      pending_blank_rows += "|\n";
      continue;
    }
    text += pending_blank_rows + "|" + line + "\n";
    pending_blank_rows.clear();
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (morv_runtime::handle_agent_event_mode(argc, argv)) return 0;
  if (argc != 7) {
    std::fprintf(stderr, "usage: agents-smoke STATE REPO PI CODEX CLAUDE SECONDS\n");
    return 2;
  }
  morv_core::log::install(std::make_shared<InfoFilter>(), std::make_shared<StderrSink>());
  namespace cmd = morv_core::command;
  using morv_core::AgentKind;

  auto store = morv_store::Store::open(argv[1]);
  if (!store) {
    std::fprintf(stderr, "state: %s\n", store.error().message().c_str());
    return 1;
  }
  store->data().prefs.pi_bin = argv[3];
  store->data().prefs.codex_bin = argv[4];
  store->data().prefs.claude_bin = argv[5];
  if (!store->save()) return 1;
  const auto wait = std::chrono::seconds(std::atoi(argv[6]));
  morv_runtime::Runtime rt(std::move(*store));

  if (auto added = rt.handle(cmd::AddProject{argv[2]}); !added) {
    std::fprintf(stderr, "add project: %s\n", added.error().message().c_str());
    return 1;
  }
  auto thread = rt.snapshot().selection.thread_id.value();

  int faults = 0;
  for (AgentKind agent : {AgentKind(AgentKind::Pi{}), AgentKind(AgentKind::Codex{}),
                          AgentKind(AgentKind::Claude{})}) {
    std::printf("\n===== %s =====\n", agent.label().c_str());
    std::fflush(stdout);
    if (auto started = rt.handle(cmd::StartAgent{thread, agent}); !started) {
      std::printf("start failed: %s\n", started.error().message().c_str());
      ++faults;
      continue;
    }
    auto session = rt.snapshot().selection.session_id.value();
    // No reaping while waiting: the terminal layer keeps an ended session's
    // screen until it is reaped, so an agent that exits at once still shows
    // what it printed.
    std::string last;
    auto last_change = std::chrono::steady_clock::now();
    auto deadline = last_change + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      auto snap = rt.pty()->terminal_snapshot(session);
      if (!snap) break;
      auto text = screen_text(*snap);
      if (text != last) {
        last = text;
        last_change = std::chrono::steady_clock::now();
      } else if (!text.empty() &&
                 std::chrono::steady_clock::now() - last_change > std::chrono::seconds(5)) {
        break;
      }
    }
    rt.reap_sessions();
    std::optional<std::int32_t> exit_code;
    for (const auto& project : rt.snapshot().projects) {
      for (const auto& s : project.sessions) {
        if (s.session_id == session && s.status.exited()) exit_code = s.status.exited()->code;
      }
    }
    std::printf("%s", last.empty() ? "(blank screen)\n" : last.c_str());
    if (exit_code) std::printf("(exited with status %d)\n", *exit_code);
    if (last.empty()) ++faults;
    (void)rt.handle(cmd::StopAgent{thread});
  }
  return faults == 0 ? 0 : 1;
}
