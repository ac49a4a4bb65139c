#include "terminal/terminal_wake.hpp"

namespace morv_native {

std::shared_ptr<morv_pty::PtyManager> make_waking_terminals(
    ui::RepaintSignal& repaint, std::shared_ptr<morv_pty::ThreadStarter> threads) {
  return std::make_shared<morv_pty::PtyManager>(std::move(threads),
                                                [&repaint] { repaint.request_repaint(); });
}

}  // namespace morv_native
