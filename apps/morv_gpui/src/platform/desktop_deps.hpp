// What the desktop program reaches outside itself through: what the toolkit
// layer needs (`ui::ToolkitDeps`: the thread starter, the font probe and the
// window loop's clock), the paths of the external tools it runs, the runner
// of those short runs and the environment it reads. The default value is
// the production one. Start-up builds it once and hands it to the shell and
// the application, which lends it to what runs tools (the terminal colours,
// the folder picker, the action worker); tests hand in stand-in tools, a
// scripted runner or an environment table instead of changing process-wide
// state. The desktop reads no wall clock of its own: the window loop reads
// `loop_clock` (when frames fall due, and the input clock that the frames
// advance by), and the views read only the input clock, which tests drive
// frame by frame.
#pragma once

#include "morv_core/environment.hpp"
#include "platform/process_run.hpp"
#include "platform/tool_paths.hpp"
#include "ui/toolkit_deps.hpp"

namespace morv_native {

struct DesktopDeps : ui::ToolkitDeps {
  ToolPaths tools;
  ProcessRun run_process = &morv_native::run_process;
  morv_core::EnvLookup env = morv_core::process_env();
};

}  // namespace morv_native
