#include "app/morv_app.hpp"

#include "app/action_queue.hpp"
#include "app/app_startup.hpp"
#include "app/app_style.hpp"
#include "app/worker_thread.hpp"
#include "morv_runtime/runtime.hpp"
#include "platform/folder_picker.hpp"
#include "ui/fonts.hpp"
#include "ui/shell.hpp"

namespace morv_native {

MorvApp::MorvApp(ui::CreationContext& creation, AppStartup startup)
    : repaint(creation.repaint),
      deps(std::move(startup.deps)),
      update_rx(std::move(startup.update_rx)),
      worker(std::move(startup.worker)),
      after_first_picture(std::move(startup.after_first_picture)),
      runtime(std::move(startup.runtime)),
      update_status(std::move(startup.initial_update_status)) {
  palette = startup.palette;
  apply_app_style();
  // Linux has no application menu: the Settings shortcut is read from the
  // frame's input instead (settings_request.hpp).
  modal.settings.show_stored(runtime->prefs());

  StartedQueue started = start_action_queue(*worker, runtime, repaint, deps);
  action_queue = std::make_unique<ActionQueue>(std::move(started.queue));
  completion_rx = std::make_unique<CompletionReceiver>(std::move(started.completions));

  enqueue_action(action::RunCommand{morv_core::command::Bootstrap{}},
                 pending::RefreshingProjects{});
  if (startup.project_dir) {
    const std::size_t count = runtime->snapshot().projects.size();
    enqueue_action(action::RunCommand{morv_core::command::AddProject{*startup.project_dir}},
                   pending::AddingProject{count});
  }
}

void MorvApp::shown() {
  if (after_first_picture) std::exchange(after_first_picture, nullptr)();
}

MorvApp::~MorvApp() {
  // Release the runtime, then stop the worker (a running action is waited
  // for), then drop the queue and the receivers.
  runtime.reset();
  if (worker) worker->shutdown();
  worker.reset();
}

}  // namespace morv_native
