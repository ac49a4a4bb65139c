// The desktop program's entry: the agent-event side mode, or the desktop
// application started in a fixed order (launch count, environment,
// logging, update status, terminal colours, store, runtime, worker thread,
// icon, window). What does not wait for what comes before it is made
// beside it: the icon while the login shell runs and the window is made,
// and everything from the update status to the worker thread while the
// window's drawing context is made; the window is shown once all of it is
// there, and a failure stops the program before.
#pragma once

namespace morv_native {

// Returns the exit status: 0 after the side mode or a normal close, 1 when
// the window could not run. Fatal start-up failures exit earlier (non-zero).
int main(int argc, char** argv);

}  // namespace morv_native
