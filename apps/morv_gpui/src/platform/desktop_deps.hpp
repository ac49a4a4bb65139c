// What the desktop program reaches outside itself through: what the toolkit
// layer needs (`ui::ToolkitDeps`: the thread starter, the font probe and the
// window loop's clock), the paths of the external tools it runs and the
// runner of those short runs, the environment and the login shell it reads,
// and where its state file and the updater's files live. The default value
// is the production one. Start-up builds it once and hands it to the shell
// and the application, which lends it to what runs tools (the terminal
// colours, the folder picker, the action worker); tests hand in stand-in
// tools, a scripted runner or an environment table instead of changing
// process-wide state. The desktop reads no wall clock of its own: the
// window loop reads `loop_clock` (when frames fall due, and the input clock
// that the frames advance by), and the views read only the input clock,
// which tests drive frame by frame.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "morv_core/environment.hpp"
#include "morv_core/process.hpp"
#include "morv_pty/user_shell.hpp"
#include "morv_store/store.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/updates_dir.hpp"
#include "platform/process_run.hpp"
#include "platform/tool_paths.hpp"
#include "ui/toolkit_deps.hpp"

namespace morv_native {

struct DesktopDeps : ui::ToolkitDeps {
  ToolPaths tools;
  // Runs the tools (`run_process`); must outlive whatever it is lent to.
  const morv_core::ProcessRunner* processes = &morv_core::real_process_runner();
  morv_core::EnvLookup env = morv_core::process_env();
  // The user's login shell, asked when start-up imports its environment and
  // when the Settings form opens.
  std::function<std::string()> login_shell = morv_pty::user_shell_path;
  std::function<std::expected<std::filesystem::path, morv_update::UpdateError>()> updates_dir =
      morv_update::default_updates_dir;
  // Opens the state file where it lives.
  std::function<morv_store::StoreResult<morv_store::Store>()> open_store =
      morv_store::Store::open_default;
};

}  // namespace morv_native
