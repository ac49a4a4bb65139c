// Learning which conversation a Codex launch opened, which Codex chooses
// itself: a watcher thread started right after a new launch looks for the
// one new session file of the launch's directory, and a one-off discovery
// matches a still pending instance against the session files by directory
// and start time. Codex's files are only read.
//
// Threads: each watcher is a detached thread ("morv-codex-session-{id}")
// that holds a share of the store until it ends and takes the store lock
// only briefly, never while it scans or sleeps. Both paths test the
// instance's existence, generation and pending identity again under the
// same lock hold as the store call, so a newer launch or an already stored
// reference is never overwritten.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "codex_sessions.hpp"
#include "morv_core/ids.hpp"
#include "morv_runtime/guarded.hpp"
#include "morv_runtime/runtime_deps.hpp"
#include "morv_store/store.hpp"

namespace morv_runtime {

// Where the session files are (`codex_home` of the runtime's environment);
// none when no home is known, and then nothing is found.
using CodexHome = std::optional<std::filesystem::path>;

// Reads the provider event files first; then, for an instance that was
// started, is still `PendingIdentity` and has a start time, binds the one
// session of its thread's directory that started from 2 s before to 120 s
// after that time. No match or an ambiguous one binds nothing. Warns
// "persist discovered Codex session failed" when the store refuses.
void discover_pending_codex_binding(Guarded<morv_store::Store>& store,
                                    const morv_core::AgentInstanceId& instance,
                                    const CodexHome& home);

// The same for every desired-open pending Codex instance, in state-file
// order.
void discover_pending_codex_bindings(Guarded<morv_store::Store>& store, const CodexHome& home);

// The Codex launches that reaping found to have failed at start (a
// non-zero status within `kFailedStartWindow`), each with the message of
// its failure, until the launch's watcher or the next start takes it back:
// such a launch opened no conversation. Shared by the runtime and its
// watchers; only the newest few are kept, since a watcher asks within
// seconds of its launch. Its lock is taken alone or after the store's.
class FailedCodexStarts {
 public:
  void note(const morv_core::SessionId& session, std::string message);
  // The message, once: none when the session was not noted or was taken.
  std::optional<std::string> take(const morv_core::SessionId& session);

 private:
  static constexpr std::size_t kKept = 16;
  Guarded<std::deque<std::pair<morv_core::SessionId, std::string>>> noted_;
};

// Takes back, under the caller's store lock, a launch that failed at start
// and wrote no session file: the instance counts as never started (its
// `last_error` the failure's message), so nothing is left to reconcile.
// Only while it is still this generation's pending launch; true when taken
// back.
bool take_back_failed_codex_start(morv_store::Store& store,
                                  const morv_core::AgentInstanceId& instance,
                                  std::uint64_t generation, std::string message);

struct CodexWatchOptions {
  std::chrono::milliseconds interval{100};
  unsigned max_polls = 100;
  CodexHome home;
  // Tells the start of the polled window.
  Clock clock = morv_core::now_utc;
  // Runs on the watcher thread as its last act, whatever the outcome; lets
  // tests wait for a watcher without sleeping.
  std::function<void()> on_exit;
  // Asked under the store lock at each poll that found no session: the
  // message of the launch's failed start once reaping found one (the
  // launch is then taken back and the watcher ends), else none.
  std::function<std::optional<std::string>()> take_failed_start;
};

// Starts the watcher and returns at once. It polls the session files
// modified since 5 s before now; the one id of `cwd` not in `known` (an id
// in several files counts once) becomes the instance's `Codex` reference
// (a store refusal warns "capture Codex session id failed"). It ends silently once the instance is
// gone, relaunched or no longer pending, or once it took back a launch that failed at start; after
// the last poll it warns "Codex session id was not observed within 10 seconds". A thread that
// cannot be started is not reported.
void watch_codex_identity(std::shared_ptr<Guarded<morv_store::Store>> store,
                          const morv_core::AgentInstanceId& instance, std::uint64_t generation,
                          std::filesystem::path cwd, KnownCodexIds known,
                          CodexWatchOptions options = {});

}  // namespace morv_runtime
