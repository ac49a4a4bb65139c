// A `MorvApp` on a real `Runtime` over a temporary store, inside a headless
// ImGui context (headless_ui.hpp), so that tests run its logic and whole
// frames without a window.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/action_queue.hpp"
#include "app/app_startup.hpp"
#include "app/morv_app.hpp"
#include "app/morv_app_testing.hpp"
#include "headless_ui.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_native::testing {

struct AppOptions {
  std::optional<std::filesystem::path> project_dir;
  std::size_t stored_projects = 0;  // directory projects registered before start-up
  std::function<void()> after_first_picture;
};

class AppFixture {
 public:
  explicit AppFixture(AppOptions options = {});
  ~AppFixture();

  MorvApp& app() { return *app_; }
  morv_runtime::Runtime& runtime() { return *runtime_; }
  const std::filesystem::path& dir() const { return temp_.path(); }
  morv_update::StatusSender& update_tx() { return *update_tx_; }

  void frame(const FrameScript& script = {});
  // Drains completions until nothing is pending (fails the test after 20 s).
  void finish_pending();
  // A directory that exists, for directory projects.
  std::filesystem::path make_dir(const std::string& name);
  // Adds a directory project and runs `program` in a session recorded for
  // its first thread, as the runtime records an agent it started; the
  // session is not selected.
  morv_core::SessionId start_recorded_session(const std::string& program,
                                              const std::vector<std::string>& args);

  FakeWindow window;
  ui::RepaintSignal repaint;
  ui::Fonts fonts;
  // What the last frame said about its own timing (ui::Context).
  std::optional<double> next_change;
  std::optional<std::chrono::milliseconds> cadence;

 private:
  morv_testing::TempDir temp_;
  morv_testing::ScopedEnv env_;
  HeadlessUi ui_;
  std::shared_ptr<morv_runtime::Runtime> runtime_;
  std::optional<morv_update::StatusSender> update_tx_;
  std::unique_ptr<MorvApp> app_;
};

}  // namespace morv_native::testing
