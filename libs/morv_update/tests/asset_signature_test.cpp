// The hash rule, the exact signed payload bytes, the public key decoder and
// every refusal of the signature check.
#include "morv_update/asset_signature.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "morv_update/build_settings.hpp"
#include "signing_key.hpp"

namespace morv_update {
namespace {

using testing::base64;

UpdateInfo release() {
  UpdateInfo r;
  r.asset.url = "https://dl.example/morv/0.3.0/Morv.dmg";
  r.asset.sha256 = "  ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789 \n";
  r.asset.size = 1234;
  r.channel = "stable";
  r.schema_version = 1;
  r.current_version = SemVer::parse("0.2.0").value();
  r.version = SemVer::parse("0.3.0").value();
  return r;
}

TEST(AssetSignatureTest, PayloadGoldenBytes) {
  EXPECT_EQ(
      asset_signature_payload(release()).value(),
      R"({"schema_version":1,"channel":"stable","version":"0.3.0","architecture":"macos-aarch64",)"
      R"("url":"https://dl.example/morv/0.3.0/Morv.dmg","size":1234,)"
      R"("sha256":"ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789","minimum_macos":null})")
      << "hash trimmed, letter case kept, minimum null";

  UpdateInfo r = release();
  r.asset.size.reset();
  r.minimum_macos = "11.0";
  r.channel = "b\"\\\x01\t\u00e9/";
  r.version = SemVer::parse("0.3.0-rc.1+b.2").value();
  EXPECT_EQ(asset_signature_payload(r).value(),
            "{\"schema_version\":1,\"channel\":\"b\\\"\\\\\\u0001\\t\u00e9/"
            "\",\"version\":\"0.3.0-rc.1+b.2\","
            "\"architecture\":\"macos-aarch64\",\"url\":\"https://dl.example/morv/0.3.0/Morv.dmg\","
            "\"size\":null,\"sha256\":"
            "\"ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789\","
            "\"minimum_macos\":\"11.0\"}")
      << "minimal escaping; a missing size is null, never omitted";
}

TEST(AssetSignatureTest, HashRule) {
  struct Row {
    std::optional<std::string> sha;
    const char* message;  // null: accepted
  };
  const std::string hex64(64, 'a');
  const Row rows[] = {
      {std::nullopt,
       "update integrity: feed asset has no SHA-256; refusing an unverifiable download"},
      {" \t", "update integrity: feed asset has no SHA-256; refusing an unverifiable download"},
      {hex64.substr(1), "update integrity: feed asset SHA-256 is not 64 hexadecimal characters"},
      {hex64.substr(1) + "g",
       "update integrity: feed asset SHA-256 is not 64 hexadecimal characters"},
      {" " + hex64 + "\n", nullptr},
  };
  for (const Row& row : rows) {
    UpdateInfo r = release();
    r.asset.sha256 = row.sha;
    auto hash = required_hash(r);
    if (!row.message) {
      EXPECT_EQ(hash.value(), hex64);
      continue;
    }
    ASSERT_FALSE(hash);
    EXPECT_EQ(hash.error().message(), row.message);
    EXPECT_EQ(asset_signature_payload(r).error(), hash.error());
  }
}

TEST(AssetSignatureTest, PublicKeyDecoding) {
  EXPECT_TRUE(decode_public_key(builtin_public_key_text())) << "the built-in key decodes";
  const testing::SigningKey keys;
  const std::string text = keys.public_key_text();
  EXPECT_EQ(decode_public_key(" " + text + "\n").value(), keys.public_key());

  struct Row {
    std::string text;
    const char* message;
  };
  std::string stray = text;
  stray[42] = stray[42] == 'B' ? 'C' : 'B';  // the last symbol's unused bits set
  const Row rows[] = {
      {text.substr(0, 43), "update authenticity: invalid public key: invalid length 43"},
      {stray, "update authenticity: invalid public key: invalid padding or trailing bits"},
      {base64(std::vector<unsigned char>(35).data(), 35),
       "update authenticity: update public key must contain 32 bytes, got 35"},
      {text.substr(0, 40) + "====",
       "update authenticity: invalid public key: invalid padding or trailing bits"},
      {"-" + text.substr(1),
       "update authenticity: invalid public key: invalid symbol '-' at offset 0"},
      {"AAAA", "update authenticity: update public key must contain 32 bytes, got 3"},
  };
  for (const Row& row : rows) {
    auto key = decode_public_key(row.text);
    ASSERT_FALSE(key) << row.text;
    EXPECT_EQ(key.error().message(), row.message);
  }
}

TEST(AssetSignatureTest, SignatureChecks) {
  const testing::SigningKey keys;
  UpdateInfo good = release();
  good.asset.signature = "  " + keys.sign(asset_signature_payload(good).value()) + "\n";
  EXPECT_TRUE(verify_update_signature(good, keys.public_key()));

  PublicKey low_order{};
  low_order[0] = 1;  // the identity point
  const testing::SigningKey other;
  unsigned char short_sig[63] = {};

  struct Row {
    const char* why;
    std::function<void(UpdateInfo&, PublicKey&)> change;
    const char* message;
  };
  const Row rows[] = {
      {"no signature", [](UpdateInfo& r, PublicKey&) { r.asset.signature.reset(); },
       "update authenticity: feed asset has no Ed25519 signature; refusing automatic staging"},
      {"blank signature", [](UpdateInfo& r, PublicKey&) { r.asset.signature = " "; },
       "update authenticity: feed asset has no Ed25519 signature; refusing automatic staging"},
      {"non-canonical base64",
       [](UpdateInfo& r, PublicKey&) {
         r.asset.signature->pop_back();
         r.asset.signature->pop_back();
       },
       "update authenticity: invalid signature encoding: invalid length 87"},
      {"63 bytes", [&](UpdateInfo& r, PublicKey&) { r.asset.signature = base64(short_sig, 63); },
       "update authenticity: invalid signature: signature must be 64 bytes, got 63"},
      {"low-order key", [&](UpdateInfo&, PublicKey& k) { k = low_order; },
       "update authenticity: invalid public key: not a valid Ed25519 point of the main subgroup"},
      {"wrong key", [&](UpdateInfo&, PublicKey& k) { k = other.public_key(); },
       "update authenticity: asset signature verification failed"},
      {"a payload byte changed", [](UpdateInfo& r, PublicKey&) { *r.asset.size += 1; },
       "update authenticity: asset signature verification failed"},
      {"the url changed", [](UpdateInfo& r, PublicKey&) { r.asset.url += "?"; },
       "update authenticity: asset signature verification failed"},
      {"hash gone after the signature check",
       [](UpdateInfo& r, PublicKey&) { r.asset.sha256.reset(); },
       "update integrity: feed asset has no SHA-256; refusing an unverifiable download"},
  };
  for (const Row& row : rows) {
    UpdateInfo r = good;
    PublicKey key = keys.public_key();
    row.change(r, key);
    auto verified = verify_update_signature(r, key);
    ASSERT_FALSE(verified) << row.why;
    EXPECT_EQ(verified.error().message(), row.message) << row.why;
  }
}

}  // namespace
}  // namespace morv_update
