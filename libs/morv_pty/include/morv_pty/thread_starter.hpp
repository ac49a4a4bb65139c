// The terminal layer starts its session threads (reader, input writer,
// activity watcher) through the core thread starter; tests hand
// `PtyManager` one that refuses.
#pragma once

#include "morv_core/thread_starter.hpp"

namespace morv_pty {

using morv_core::real_thread_starter;
using morv_core::ThreadStarter;

}  // namespace morv_pty
