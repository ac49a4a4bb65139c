// Loopback tests must not be sent through a proxy the machine may name.
#pragma once

#include <filesystem>

#include "morv_testing/scoped_env.hpp"

namespace morv_update::testing {

class NoProxyEnv {
 public:
  NoProxyEnv() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
      env_.unset(name);
    }
    env_.set("no_proxy", "127.0.0.1");
  }
  morv_testing::ScopedEnv& env() { return env_; }
  // Test builds: trust the shared loopback CA.
  void trust(const std::filesystem::path& ca) { env_.set("MORV_TEST_CA_FILE", ca.string()); }

 private:
  morv_testing::ScopedEnv env_;
};

}  // namespace morv_update::testing
