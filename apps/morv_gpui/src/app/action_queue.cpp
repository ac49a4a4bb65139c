#include "app/action_queue.hpp"

namespace morv_native {

ActionQueue::~ActionQueue() {
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->sender_gone = true;
  }
  channel_->wake.notify_all();
}

std::expected<void, SendError> ActionQueue::try_send(QueuedAction action) {
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->worker_ended) return std::unexpected(SendError::Closed);
    if (channel_->queued.size() >= kActionQueueCapacity) return std::unexpected(SendError::Full);
    channel_->queued.push_back(std::move(action));
  }
  channel_->wake.notify_all();
  return {};
}

std::size_t ActionQueue::waiting() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->queued.size();
}

CompletionReceiver::~CompletionReceiver() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->receiver_gone = true;
}

std::size_t CompletionReceiver::ready() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->done.size();
}

std::optional<ActionCompletion> CompletionReceiver::try_recv() {
  std::lock_guard lock(channel_->mutex);
  if (channel_->done.empty()) return std::nullopt;
  ActionCompletion completion = std::move(channel_->done.front());
  channel_->done.pop_front();
  return completion;
}

namespace {

void worker_loop(const std::shared_ptr<ActionChannel>& channel, WorkerThread& thread,
                 morv_runtime::Runtime& runtime, ui::RepaintSignal& repaint,
                 const DesktopDeps& deps) {
  for (;;) {
    QueuedAction next;
    {
      std::unique_lock lock(channel->mutex);
      channel->wake.wait(lock, [&] {
        return !channel->queued.empty() || channel->sender_gone || thread.shutting_down();
      });
      if (thread.shutting_down() || channel->queued.empty()) break;
      next = std::move(channel->queued.front());
      channel->queued.pop_front();
    }
    ActionCompletion completion{next.id, run_action(runtime, next.action, deps)};
    {
      std::lock_guard lock(channel->mutex);
      if (channel->receiver_gone || thread.shutting_down()) break;
      channel->done.push_back(std::move(completion));
    }
    // After the send, so the frame this wakes finds the completion.
    repaint.request_repaint();
  }
  std::lock_guard lock(channel->mutex);
  channel->worker_ended = true;
  channel->queued.clear();
}

}  // namespace

StartedQueue start_action_queue(WorkerThread& thread,
                                std::shared_ptr<morv_runtime::Runtime> runtime,
                                ui::RepaintSignal& repaint, const DesktopDeps& deps) {
  auto channel = std::make_shared<ActionChannel>();
  // A shut-down runtime abandons the worker, whether it had started or
  // not: the queue closes at once and whatever waits is dropped.
  thread.on_shutdown([weak = std::weak_ptr<ActionChannel>(channel)] {
    if (auto c = weak.lock()) {
      {
        std::lock_guard lock(c->mutex);
        c->worker_ended = true;
        c->queued.clear();
      }
      c->wake.notify_all();
    }
  });
  thread.spawn([channel, &thread, runtime = std::move(runtime), &repaint, &deps] {
    worker_loop(channel, thread, *runtime, repaint, deps);
  });
  return StartedQueue{ActionQueue(channel), CompletionReceiver(channel)};
}

}  // namespace morv_native
