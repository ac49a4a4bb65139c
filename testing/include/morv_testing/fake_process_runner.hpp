// A process runner that starts nothing: each run or start is recorded and
// answered from a script of outcomes, per program, in order; a program
// without a scripted outcome exits 0 with no output. Thread-safe.
#pragma once

#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morv_core/process.hpp"

namespace morv_testing {

class FakeProcessRunner final : public morv_core::ProcessRunner {
 public:
  struct Outcome {
    std::string stdout_bytes;
    std::string stderr_bytes;
    morv_core::ExitStatus status = morv_core::ExitStatus::exited(0);
    // Set: the start fails this way and nothing else happens.
    std::optional<morv_core::StartFailure> failure;

    static Outcome exits(int code, std::string out = {}, std::string err = {}) {
      return {std::move(out), std::move(err), morv_core::ExitStatus::exited(code), std::nullopt};
    }
    static Outcome start_fails(morv_core::StartFailure::Stage stage, std::errc error) {
      return {{}, {}, {}, morv_core::StartFailure{stage, std::make_error_code(error)}};
    }
  };

  void script(const std::string& program, Outcome outcome) {
    std::lock_guard lock(mutex_);
    scripts_[program].push_back(std::move(outcome));
  }

  // Every request passed to `run` or `start`, in call order.
  std::vector<morv_core::ProcessRequest> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  [[nodiscard]] std::expected<morv_core::ProcessExit, morv_core::StartFailure> run(
      const morv_core::ProcessRequest& request, morv_core::OutputSink& out) const override {
    Outcome outcome = next(request);
    if (outcome.failure) return std::unexpected(*outcome.failure);
    if (request.stdout_to == morv_core::Output::Capture && !outcome.stdout_bytes.empty()) {
      out.write(outcome.stdout_bytes);
    }
    morv_core::ProcessExit exit{outcome.status, {}};
    if (request.stderr_to == morv_core::Output::Capture) exit.stderr_bytes = outcome.stderr_bytes;
    return exit;
  }

  [[nodiscard]] std::expected<std::unique_ptr<morv_core::StartedProcess>, morv_core::StartFailure>
  start(const morv_core::ProcessRequest& request) const override {
    Outcome outcome = next(request);
    if (outcome.failure) return std::unexpected(*outcome.failure);
    return std::make_unique<Started>(outcome.status);
  }

 private:
  class Started final : public morv_core::StartedProcess {
   public:
    explicit Started(morv_core::ExitStatus status) : status_(status) {}
    pid_t pid() const override { return 0; }
    [[nodiscard]] std::expected<morv_core::ExitStatus, std::error_code> wait() override {
      return status_;
    }

   private:
    morv_core::ExitStatus status_;
  };

  Outcome next(const morv_core::ProcessRequest& request) const {
    std::lock_guard lock(mutex_);
    calls_.push_back(request);
    auto it = scripts_.find(request.program);
    if (it == scripts_.end() || it->second.empty()) return Outcome{};
    Outcome outcome = std::move(it->second.front());
    it->second.pop_front();
    return outcome;
  }

  mutable std::mutex mutex_;
  mutable std::map<std::string, std::deque<Outcome>> scripts_;  // guarded by mutex_
  mutable std::vector<morv_core::ProcessRequest> calls_;        // guarded by mutex_
};

}  // namespace morv_testing
