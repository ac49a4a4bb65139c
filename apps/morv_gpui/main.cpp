// morv-native. Leaving `main` would run static destructors while detached
// threads (the Codex session watchers, the update pass) may still be
// running, so the process ends here once the logs are flushed.
#include <unistd.h>

#include <cstdio>

#include "app/startup.hpp"

int main(int argc, char** argv) {
  const int status = morv_native::main(argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}
