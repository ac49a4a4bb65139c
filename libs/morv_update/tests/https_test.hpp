// The base of the tests that talk to a loopback HTTPS server: the shared
// test CA trusted, no proxy, the server and a plain-http one beside it.
// Test builds only: trusting the CA needs MORV_TEST_SEAMS.
#pragma once

#include <gtest/gtest.h>

#include "loopback_server.hpp"
#include "no_proxy_env.hpp"

namespace morv_update::testing {

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(MORV_TEST_SEAMS)
    GTEST_SKIP() << "trusting the loopback CA needs a build with MORV_TEST_SEAMS=ON";
#endif
    ASSERT_TRUE(shared_certificates().ok()) << "openssl could not make the test CA";
    no_proxy_.trust(shared_certificates().ca());
  }

  NoProxyEnv no_proxy_;
  LoopbackServer server_{shared_certificates()};
  LoopbackServer plain_;
  // Declared after the servers: released before they stop.
  Stall stall_;
};

}  // namespace morv_update::testing
