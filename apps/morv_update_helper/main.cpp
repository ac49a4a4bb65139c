// morv-update-helper --manifest <transaction.json>: carries out one install
// transaction. Prints nothing on success; on failure one line on standard
// error and status 1.
#include <cstdio>
#include <string_view>

#include "install_run.hpp"

namespace {

int fail(std::string_view text) {
  std::fprintf(stderr, "morv-update-helper: %.*s\n", static_cast<int>(text.size()), text.data());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "--manifest") {
    return fail("usage: morv-update-helper --manifest <transaction.json>");
  }
  if (argc < 3) return fail("missing transaction manifest");
  if (argc > 3) return fail("unexpected extra arguments");
  auto done = morv_update_helper::execute_install_manifest(argv[2]);
  if (!done) return fail(done.error().message());
  return 0;
}
