#include "terminal/terminal_wake.hpp"

#include "morv_pty/thread_starter.hpp"

namespace morv_native {

std::shared_ptr<morv_pty::PtyManager> make_waking_terminals(ui::RepaintSignal& repaint) {
  return std::make_shared<morv_pty::PtyManager>(morv_pty::real_thread_starter(),
                                                [&repaint] { repaint.request_repaint(); });
}

}  // namespace morv_native
