// What start-up hands the application object, each part moved exactly once.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/worker_thread.hpp"
#include "morv_update/status_channel.hpp"
#include "morv_update/update_status.hpp"
#include "platform/desktop_deps.hpp"
#include "terminal/terminal_palette.hpp"

namespace morv_runtime {
class Runtime;
}

namespace morv_native {

struct AppStartup {
  std::shared_ptr<morv_runtime::Runtime> runtime;
  std::unique_ptr<WorkerThread> worker;
  morv_update::StatusReceiver update_rx;
  morv_update::UpdateStatus initial_update_status;
  TerminalPalette palette;
  std::optional<std::filesystem::path> project_dir;
  DesktopDeps deps;
  // What start-up leaves until the window shows its first picture (the
  // update pass): none, or run once then.
  std::function<void()> after_first_picture;
};

}  // namespace morv_native
