// The action queue: a bounded queue of 128 numbered actions from the UI to
// one job on the worker thread, which runs them strictly in order and
// sends each result back over an unbounded completion channel, then asks
// for a repaint so the next frame drains it. The UI never waits: sending is
// an attempt that fails at once when the queue is full or the worker ended.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "app/action.hpp"
#include "app/worker_thread.hpp"
#include "ui/repaint.hpp"

namespace morv_runtime {
class Runtime;
}

namespace morv_native {

struct DesktopDeps;

inline constexpr std::size_t kActionQueueCapacity = 128;

// What the sending side, the worker and the receiving side share.
struct ActionChannel {
  std::mutex mutex;
  std::condition_variable wake;       // worker: an action arrived or the queue closed
  std::deque<QueuedAction> queued;    // guarded by mutex; at most the capacity
  std::deque<ActionCompletion> done;  // guarded by mutex; unbounded
  bool sender_gone = false;           // guarded by mutex
  bool receiver_gone = false;         // guarded by mutex
  bool worker_ended = false;          // guarded by mutex
};

enum class SendError { Full, Closed };

class ActionQueue {
 public:
  explicit ActionQueue(std::shared_ptr<ActionChannel> channel) : channel_(std::move(channel)) {}
  ~ActionQueue();
  ActionQueue(ActionQueue&&) = default;
  ActionQueue& operator=(ActionQueue&&) = default;

  // Full: 128 actions wait (the one running does not count). Closed: the
  // worker has ended.
  std::expected<void, SendError> try_send(QueuedAction action);
  // Actions waiting for the worker (the one running not counted).
  std::size_t waiting() const;

 private:
  std::shared_ptr<ActionChannel> channel_;
};

class CompletionReceiver {
 public:
  explicit CompletionReceiver(std::shared_ptr<ActionChannel> channel)
      : channel_(std::move(channel)) {}
  ~CompletionReceiver();
  CompletionReceiver(CompletionReceiver&&) = default;
  CompletionReceiver& operator=(CompletionReceiver&&) = default;

  std::optional<ActionCompletion> try_recv();
  // Completions sent and not yet received.
  std::size_t ready() const;

 private:
  std::shared_ptr<ActionChannel> channel_;
};

struct StartedQueue {
  ActionQueue queue;
  CompletionReceiver completions;
};

// Creates the queue and the completion channel and spawns the worker on
// `thread`. The worker ends when the queue is closed and drained, when the
// receiver is gone or when `thread` shuts down; `repaint` and `deps` must
// outlive it.
StartedQueue start_action_queue(WorkerThread& thread,
                                std::shared_ptr<morv_runtime::Runtime> runtime,
                                ui::RepaintSignal& repaint, const DesktopDeps& deps);

// Runs one action to its end on the calling thread; external tools run
// through `deps`.
ActionResult run_action(morv_runtime::Runtime& runtime, const ActionKind& action,
                        const DesktopDeps& deps);

}  // namespace morv_native
