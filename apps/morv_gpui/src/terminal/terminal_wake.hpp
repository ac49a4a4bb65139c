// The terminal manager of the desktop program: each chunk of output that a
// session's reader feeds into its screen asks the window for a frame, so
// that an agent's echo is drawn in the next frame rather than at the next
// tick of the repaint cadence.
#pragma once

#include <memory>

#include "morv_pty/pty_manager.hpp"
#include "morv_pty/thread_starter.hpp"
#include "ui/repaint.hpp"

namespace morv_native {

// `repaint` must outlive the manager and every session it runs; the
// sessions' threads start through `threads`.
std::shared_ptr<morv_pty::PtyManager> make_waking_terminals(
    ui::RepaintSignal& repaint, std::shared_ptr<morv_pty::ThreadStarter> threads);

}  // namespace morv_native
