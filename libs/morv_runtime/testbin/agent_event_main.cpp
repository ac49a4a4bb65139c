// Stands in for the desktop executable in tests: the side mode comes first,
// exactly as in the real program; any other command line exits with status
// 3 so tests can tell that the side mode was not selected.
#include "morv_runtime/agent_event_mode.hpp"

int main(int argc, char** argv) {
  if (morv_runtime::handle_agent_event_mode(argc, argv)) return 0;
  return 3;
}
