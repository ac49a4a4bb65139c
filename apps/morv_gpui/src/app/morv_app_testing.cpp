#include "app/morv_app_testing.hpp"

#include "platform/folder_picker.hpp"

namespace morv_native::testing {

struct MorvAppAccess {
  static auto& pending(MorvApp& app) { return app.pending; }
  static auto& next_id(const MorvApp& app) { return app.next_action_id; }
  static auto& queue(MorvApp& app) { return *app.action_queue; }
  static auto& completions(MorvApp& app) { return *app.completion_rx; }
  static auto& worker(MorvApp& app) { return *app.worker; }
  static auto& update_status(const MorvApp& app) { return app.update_status; }
  static auto& toast(MorvApp& app) { return app.toast_state; }
  static auto& toast(const MorvApp& app) { return app.toast_state; }
  static auto& settings(MorvApp& app) { return app.settings_request; }
  static auto& modal(MorvApp& app) { return app.modal; }
  static auto& sidebar(MorvApp& app) { return app.sidebar; }
  static auto& title_bar(MorvApp& app) { return app.title_bar; }
  static auto& picker(MorvApp& app) { return app.agent_picker; }
  static auto& terminal(MorvApp& app) { return app.terminal; }
  static auto& changes(MorvApp& app) { return app.changes_view; }
  static auto& folder_picker(MorvApp& app) { return app.folder_picker; }
  static void drain(MorvApp& app) { app.drain_action_results(); }
  static void apply(MorvApp& app, const PendingAction& record, ActionCompletion& completion) {
    app.apply_completion(record, completion);
  }
};

using Access = MorvAppAccess;

std::map<std::uint64_t, PendingAction>& pending_actions(MorvApp& app) {
  return Access::pending(app);
}
std::uint64_t next_action_id(const MorvApp& app) { return Access::next_id(app).load(); }
ActionQueue& action_queue(MorvApp& app) { return Access::queue(app); }
CompletionReceiver& completions(MorvApp& app) { return Access::completions(app); }
WorkerThread& worker(MorvApp& app) { return Access::worker(app); }
const morv_update::UpdateStatus& update_status(const MorvApp& app) {
  return Access::update_status(app);
}
const std::string& toast_text(const MorvApp& app) { return Access::toast(app).text; }
double toast_until(const MorvApp& app) { return Access::toast(app).until; }
void clear_toast(MorvApp& app) { Access::toast(app).text.clear(); }
SettingsRequest& settings_request(MorvApp& app) { return Access::settings(app); }
ModalState& modal_state(MorvApp& app) { return Access::modal(app); }
SidebarState& sidebar_state(MorvApp& app) { return Access::sidebar(app); }
TitleBarState& title_bar_state(MorvApp& app) { return Access::title_bar(app); }
AgentPickerState& picker_state(MorvApp& app) { return Access::picker(app); }
TerminalPaneState& terminal_state(MorvApp& app) { return Access::terminal(app); }
ChangesViewState& changes_state(MorvApp& app) { return Access::changes(app); }
void use_folder_picker(MorvApp& app, std::unique_ptr<FolderPicker> picker) {
  Access::folder_picker(app) = std::move(picker);
}
void drain_completions(MorvApp& app) { Access::drain(app); }
void apply_completion(MorvApp& app, const PendingAction& record, ActionCompletion& completion) {
  Access::apply(app, record, completion);
}

}  // namespace morv_native::testing
