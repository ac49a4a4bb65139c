// What tests and benchmarks of the desktop program reach inside `MorvApp`
// directly, past the requests and the frame: the pending actions and the
// numbers they are queued under, the toast, the queue, the worker and the
// completions, the Settings request, the views' states, the folder picker,
// and the frame's steps that drain and apply completions. Not for the
// program itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/action.hpp"
#include "app/morv_app.hpp"
#include "app/pending_action.hpp"

namespace morv_native {
class ActionQueue;
class CompletionReceiver;
class FolderPicker;
class WorkerThread;
}  // namespace morv_native

namespace morv_native::testing {

std::map<std::uint64_t, PendingAction>& pending_actions(MorvApp& app);
// The number the next queued action gets.
std::uint64_t next_action_id(const MorvApp& app);
ActionQueue& action_queue(MorvApp& app);
CompletionReceiver& completions(MorvApp& app);
WorkerThread& worker(MorvApp& app);
const morv_update::UpdateStatus& update_status(const MorvApp& app);

// The last toast's text, shown or not, and the input time it shows until;
// `clear_toast` empties it.
const std::string& toast_text(const MorvApp& app);
double toast_until(const MorvApp& app);
void clear_toast(MorvApp& app);

SettingsRequest& settings_request(MorvApp& app);
ModalState& modal_state(MorvApp& app);
SidebarState& sidebar_state(MorvApp& app);
TitleBarState& title_bar_state(MorvApp& app);
AgentPickerState& picker_state(MorvApp& app);
TerminalPaneState& terminal_state(MorvApp& app);
ChangesViewState& changes_state(MorvApp& app);

// The folder picker "Add project" asks from now on.
void use_folder_picker(MorvApp& app, std::unique_ptr<FolderPicker> picker);

// The frame's first step: applies every completion that has arrived.
void drain_completions(MorvApp& app);
// Applies `completion` as if it had arrived for an action recorded as
// `record`.
void apply_completion(MorvApp& app, const PendingAction& record, ActionCompletion& completion);

}  // namespace morv_native::testing
