#include "app/startup.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app_icon.hpp"
#include "app/app_startup.hpp"
#include "app/gui_path.hpp"
#include "app/morv_app.hpp"
#include "app/off_thread.hpp"
#include "app/worker_thread.hpp"
#include "morv_core/log.hpp"
#include "morv_core/log_filter.hpp"
#include "morv_core/log_sink.hpp"
#include "morv_runtime/agent_event_mode.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_store/store.hpp"
#include "morv_update/status_channel.hpp"
#include "morv_update/status_file.hpp"
#include "morv_update/update_pass.hpp"
#include "terminal/terminal_palette.hpp"
#include "terminal/terminal_wake.hpp"
#include "ui/shell.hpp"
#include "ui/software_gl.hpp"

namespace morv_native {

namespace {

void install_logging(const DesktopDeps& deps) {
  const std::optional<std::string> no_colour = deps.env("NO_COLOR");
  const bool colours = morv_core::log::colours_enabled(no_colour ? no_colour->c_str() : nullptr);
  const std::optional<std::string> directives = deps.env("MORV_LOG");
  auto filter = std::make_shared<morv_core::log::DirectiveFilter>(
      morv_core::log::build_log_filter(directives.value_or(""), [](std::string_view) {}));
  morv_core::log::install(std::move(filter),
                          std::make_shared<morv_core::log::LineSink>(stderr, colours));
}

// Ends the process at once: the window's toolkit and its drawing
// context's threads may exist already, and nothing is left to save.
[[noreturn]] void fatal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

morv_update::UpdateStatus initial_update_status(const DesktopDeps& deps) {
  auto dir = deps.updates_dir();
  if (!dir) return morv_update::UpdateStatus::Idle{};
  auto loaded = morv_update::load_persisted_status(*dir);
  if (!loaded || !*loaded) return morv_update::UpdateStatus::Idle{};
  return **loaded;
}

// One pass per launch on its own thread, started once the window shows its
// first picture: loading the HTTP library and asking the feed would
// otherwise take processor time from the window's start. The thread owns
// the sender and closes it when the pass ends. A thread that cannot start
// costs this launch its update pass, nothing else (the launch was counted
// already).
std::function<void()> update_pass_starter(const DesktopDeps& deps, morv_update::StatusSender sender,
                                          morv_update::LaunchCheck launch) {
  struct Pass {
    decltype(DesktopDeps::updates_dir) updates_dir;
    morv_update::StatusSender sender;
    morv_update::LaunchCheck launch;
  };
  auto owned = std::make_shared<Pass>(Pass{deps.updates_dir, std::move(sender), std::move(launch)});
  return [threads = deps.threads, owned] {
    auto started = threads->start("morv-update-check", [owned] {
      morv_update::run_update_check(
          owned->updates_dir(), std::move(owned->sender),
          morv_update::update_pass_settings_from_environment(std::string(kAppVersion)),
          std::move(owned->launch));
    });
    if (started) started->detach();
  };
}

morv_pty::RgbColor rgb_of(const PaletteColor& c) { return {c.r, c.g, c.b}; }

// What start-up makes besides the window: the update channel and pass, the
// terminal colours, the store, the runtime and the worker thread.
struct Prepared {
  morv_update::StatusReceiver update_rx;
  std::optional<morv_update::StatusSender> kept_sender;  // no update pass
  std::function<void()> start_update_pass;               // or its start
  morv_update::UpdateStatus initial_status;
  TerminalPalette palette;
  std::shared_ptr<morv_runtime::Runtime> runtime;
  std::unique_ptr<WorkerThread> worker;
  DesktopDeps desktop;
};

// The steps after the environment's, in order; the error is the fatal
// start-up failure's message.
std::expected<Prepared, std::string> prepare(DesktopDeps& desktop, morv_update::LaunchCheck launch,
                                             ui::RepaintSignal& repaint) {
  auto [update_tx, update_rx] =
      morv_update::make_status_channel([&repaint] { repaint.request_repaint(); });
  std::optional<morv_update::StatusSender> kept_sender;
  std::function<void()> start_update_pass;
  // The launch was counted all the same, since the health confirmation
  // runs regardless.
  const morv_update::UpdateStatus initial_status = initial_update_status(desktop);
  if (desktop.env("MORV_SKIP_UPDATE")) {
    kept_sender = std::move(update_tx);
  } else {
    start_update_pass = update_pass_starter(desktop, std::move(update_tx), std::move(launch));
  }

  const TerminalPalette palette = load_iterm2_terminal_theme(desktop);

  auto store = desktop.open_store();
  if (!store) return std::unexpected(fmt::format("store: {}", store.error().message()));
  morv_runtime::RuntimeDeps deps;
  deps.terminals = make_waking_terminals(repaint, desktop.threads);
  deps.processes = desktop.processes;
  deps.env = desktop.env;
  auto runtime = std::make_shared<morv_runtime::Runtime>(std::move(*store), std::move(deps));
  runtime->pty()->set_theme(rgb_of(palette.foreground), rgb_of(palette.background),
                            rgb_of(palette.cursor));

  auto worker = WorkerThread::create(*desktop.threads);
  if (!worker)
    return std::unexpected(fmt::format("worker thread cannot be started: {}", worker.error()));
  return Prepared{std::move(update_rx),
                  std::move(kept_sender),
                  std::move(start_update_pass),
                  initial_status,
                  palette,
                  std::move(runtime),
                  std::move(*worker),
                  std::move(desktop)};
}

}  // namespace

int main(int argc, char** argv) {
  if (morv_runtime::handle_agent_event_mode(argc, argv)) return 0;

  DesktopDeps desktop;
  // The launch is counted before anything that can fail, so that a
  // release dying at start-up is still put back after its third launch.
  // Logging is installed for it from the launching environment, and again
  // once the login shell's variables are in.
  install_logging(desktop);
  morv_update::LaunchCheck launch =
      morv_update::check_this_launch(desktop.updates_dir(), kAppVersion);
#if defined(MORV_TEST_SEAMS)
  // Test builds stand in for a release that dies at start-up.
  if (desktop.env("MORV_TEST_DIE_AT_START")) fatal("start-up stopped by MORV_TEST_DIE_AT_START");
#endif
  // The icon's pixels depend on nothing the environment holds: they are
  // decoded while the login shell runs and the window is made.
  OffThread<std::expected<ui::IconImage, std::string>> icon(*desktop.threads, "morv-icon",
                                                            decode_app_icon);
  // Set before the login shell's thread copies the environment for it;
  // the icon's thread reads no variable.
  ui::rasterize_software_gl_on_drawing_thread();
  // The login shell runs while the toolkit starts (which reads the
  // launching environment); what it printed is set once the toolkit has
  // started, before anything else reads the environment.
  OffThread<EnvRecords> login(*desktop.threads, "morv-login-env",
                              [&desktop] { return read_login_environment(desktop); });

  // Outlives the window and everything that asks it for frames: the
  // terminal readers, the action worker and the detached update thread,
  // which may still run while the process exits (so it is never destroyed).
  static ui::RepaintSignal& repaint = *new ui::RepaintSignal(desktop.loop_clock);
  // The shell keeps its part; the whole moves into the application.
  const ui::ToolkitDeps toolkit = desktop;
  // What the window does not need is made, once the login shell's
  // environment is in, while the window's drawing context is made, in the
  // order of a start-up without one; the window is shown only once it is
  // there.
  std::optional<OffThread<std::expected<Prepared, std::string>>> prepared;
  // Once: when the toolkit has started, or at the latest when its result
  // is taken (the toolkit could not start).
  const auto start_prepared = [&] {
    set_login_environment(login.take());
    complete_gui_path(desktop);
    install_logging(desktop);
    // Ours, whatever the login shell set.
    ui::rasterize_software_gl_on_drawing_thread();
    prepared.emplace(*toolkit.threads, "morv-start",
                     [&desktop, &launch] { return prepare(desktop, std::move(launch), repaint); });
  };
  // Both are awaited once the window exists, before it is shown, and their
  // failures reported in start-up's order: the store's first.
  const auto take_prepared = [&] {
    if (!prepared) start_prepared();
    auto made = prepared->take();
    if (!made) fatal(made.error());
    return std::move(*made);
  };
  const auto take_icon = [&icon] {
    auto decoded = icon.take();
    if (!decoded) fatal(fmt::format("valid Morv app icon: {}", decoded.error()));
    return std::move(*decoded);
  };

  ui::WindowOptions options;
  options.title = "Morv";
  options.width = 1080;
  options.height = 720;
  options.min_width = 900;
  options.min_height = 560;

  std::optional<std::filesystem::path> project_dir;
  if (argc > 1) project_dir = std::filesystem::path(argv[1]);
  // With MORV_SKIP_UPDATE the update sender stays here until the window
  // closes, so the UI never sees the channel closed.
  std::optional<morv_update::StatusSender> kept_sender;
  bool created = false;
  auto result = ui::run_native(std::move(options), repaint, toolkit, start_prepared,
                               [&](ui::CreationContext& creation) {
                                 created = true;
                                 Prepared made = take_prepared();
                                 creation.icon = take_icon();
                                 kept_sender = std::move(made.kept_sender);
                                 AppStartup startup{std::move(made.runtime),
                                                    std::move(made.worker),
                                                    std::move(made.update_rx),
                                                    std::move(made.initial_status),
                                                    made.palette,
                                                    std::move(project_dir),
                                                    std::move(made.desktop),
                                                    std::move(made.start_update_pass)};
                                 return std::make_unique<MorvApp>(creation, std::move(startup));
                               });
  if (!result) {
    // Where no window could be made, what comes before it is still
    // reported first.
    if (!created) {
      take_prepared();
      take_icon();
    }
    std::fprintf(stderr, "Error: %s\n", result.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace morv_native
