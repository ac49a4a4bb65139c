// libcurl is loaded on first use: the system's loads once and works, and a
// library that is missing or is not libcurl gives an update error with a
// fixed text, never a crash.
#include "curl_library.hpp"

#include <gtest/gtest.h>

#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_update {
namespace {

TEST(CurlLibrary, TheSystemsLoadsOnceAndServesEveryCaller) {
  auto first = curl_library();
  ASSERT_TRUE(first) << first.error().message();
  auto again = curl_library();
  ASSERT_TRUE(again);
  EXPECT_EQ(*first, *again);
  CURL* easy = (*first)->easy_init();
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ((*first)->easy_setopt(easy, CURLOPT_URL, "https://example.invalid/"), CURLE_OK);
  EXPECT_STREQ((*first)->easy_strerror(CURLE_OK), "No error");
  (*first)->easy_cleanup(easy);
}

TEST(CurlLibrary, WhatCannotBeLoadedIsAnHttpErrorWithAFixedText) {
  morv_testing::TempDir dir;
  morv_testing::write_file(dir.path() / "libnot-a-library.so", "plain text");
  const struct {
    const char* why;
    std::string file;
    const char* message;
  } cases[] = {
      {"no such file", (dir.path() / "libmissing.so.4").string(), "http: cannot load libcurl"},
      {"a file that is no library", (dir.path() / "libnot-a-library.so").string(),
       "http: cannot load libcurl"},
      // A real library without libcurl's calls.
      {"another library", "libm.so.6", "http: libcurl lacks a call it needs"},
  };
  for (const auto& c : cases) {
    auto loaded = load_curl_library(c.file.c_str());
    ASSERT_FALSE(loaded) << c.why;
    EXPECT_EQ(loaded.error().kind(), UpdateError::Kind::Http) << c.why;
    EXPECT_EQ(loaded.error().message(), c.message) << c.why;
  }
}

}  // namespace
}  // namespace morv_update
