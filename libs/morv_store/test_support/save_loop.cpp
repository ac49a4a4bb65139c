// Test helper: saves the state file in an endless loop until it is killed.
// Each save sets all three proxy preferences to the next number and, once
// the save returned, prints that number on its own line, so the crash test
// knows which saves completed. Usage: morv_store_save_loop <state file>
#include <cstdio>
#include <string>

#include "morv_store/store.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: morv_store_save_loop <state file>\n");
    return 2;
  }
  auto store = morv_store::Store::open(argv[1]);
  if (!store) {
    std::fprintf(stderr, "open failed: %s\n", store.error().message().c_str());
    return 1;
  }
  const std::string& current = store->data().prefs.http_proxy;
  unsigned long long n = current.empty() ? 0 : std::stoull(current);
  for (;;) {
    ++n;
    const std::string text = std::to_string(n);
    if (auto saved = store->set_proxy(text, text, text); !saved) {
      std::fprintf(stderr, "save failed: %s\n", saved.error().message().c_str());
      return 1;
    }
    std::printf("%llu\n", n);
    std::fflush(stdout);
  }
}
