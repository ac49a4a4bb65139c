#include "app/worker_thread.hpp"

namespace morv_native {

std::expected<std::unique_ptr<WorkerThread>, std::string> WorkerThread::create(
    morv_core::ThreadStarter& threads) {
  std::unique_ptr<WorkerThread> worker(new WorkerThread());
  auto started = threads.start("morv-worker", [w = worker.get()] { w->run(); });
  if (!started) return std::unexpected(std::move(started.error()));
  worker->thread_ = std::move(*started);
  return worker;
}

WorkerThread::~WorkerThread() {
  shutdown();
  if (thread_.joinable()) thread_.join();
}

void WorkerThread::spawn(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool WorkerThread::shutting_down() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void WorkerThread::on_shutdown(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  shutdown_hooks_.push_back(std::move(notify));
}

void WorkerThread::shutdown() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    jobs_.clear();
    hooks = shutdown_hooks_;
  }
  wake_.notify_all();
  for (auto& hook : hooks) hook();
}

void WorkerThread::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace morv_native
