#include <gtest/gtest.h>

#include "morv_core/uuid.hpp"

namespace morv_core {
namespace {

TEST(UuidText, AcceptedForms) {
  const std::string expected = "67e55044-10b1-426f-9247-bb680e5fe0c8";
  for (const char* text :
       {"67e55044-10b1-426f-9247-bb680e5fe0c8", "67E55044-10B1-426F-9247-BB680E5FE0C8",
        "67e5504410b1426f9247bb680e5fe0c8", "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
    const auto uuid = morv_core::Uuid::read(text);
    ASSERT_TRUE(uuid) << text << ": " << uuid.error();
    EXPECT_EQ(uuid->to_string(), expected);
  }
}

TEST(UuidText, RefusalReasons) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "invalid length: found 0"},
      {"67e5504410b1426f9247bb680e5fe0c", "invalid length: found 31"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c8x", "invalid character: found `x` at 37"},
      {"\xc3\xa9", "invalid character: found `\xc3\xa9` at 1"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `{` at 1"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cz}", "invalid character: found `z` at 37"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"urn:uuid:67e5504410b1426f9247bb680e5fe0c8", "invalid group count: expected 5, found 1"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8",
       "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b1-426f-92470-bb680e5fe0c",
       "invalid group length in group 3: expected 4, found 5"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c",
       "invalid group length in group 4: expected 12, found 11"},
  };
  for (const Case& c : cases) {
    const auto uuid = morv_core::Uuid::read(c.text);
    ASSERT_FALSE(uuid) << c.text;
    EXPECT_EQ(uuid.error(), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace morv_core
