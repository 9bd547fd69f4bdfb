#include "vexil_updater/signing.h"

#include <gtest/gtest.h>

#include "vexil_updater/manifest.h"
#include "vexil_updater/testing/feed.h"

namespace {

using namespace vexil_updater;
namespace feed = vexil_updater::testing;
using feed::TestKeys;
using Kind = UpdateError::Kind;

UpdateManifest signed_release(const TestKeys& keys) {
  auto m = feed::release("0.4.0", 1043, "https://example.com/glimmet-0.4.0.zip");
  keys.sign_release(m, "archive bytes");
  return m;
}

TEST(SigningTest, PayloadIsNineLinesOfValuesAsTheyStand) {
  auto m = feed::release("0.4.0", 1043, "https://x/a=b.zip");
  m.artifact.size = 12;
  m.artifact.sha256 = "ABCdef";
  EXPECT_EQ(signing::signing_payload(m),
            "app=glimmet\nplatform=linux\nchannel=stable\nversion=0.4.0\nbuild=1043\n"
            "artifact_url=https://x/a=b.zip\nartifact_size=12\nartifact_sha256=ABCdef\n"
            "min_os_version=\n");
  auto empty_floor = m;
  empty_floor.min_os_version = "";
  EXPECT_EQ(signing::signing_payload(empty_floor), signing::signing_payload(m));
}

TEST(SigningTest, ManifestSignatureCoversExactlyThePayload) {
  const auto keys = TestKeys::from_seed(7);
  const std::string key = keys.public_base64();
  const auto good = signed_release(keys);
  ASSERT_TRUE(signing::verify_manifest(good, key).ok());

  // Unsigned fields may change.
  auto unsigned_changes = good;
  unsigned_changes.schema_version = 9;
  unsigned_changes.mandatory = true;
  unsigned_changes.minimum_build = 5;
  unsigned_changes.published_at = "later";
  unsigned_changes.release_notes = ReleaseNotes{"Notes", "https://n"};
  unsigned_changes.rollout = Rollout{true, 3};
  unsigned_changes.disabled = true;
  unsigned_changes.artifact.architecture = "arm64";
  unsigned_changes.artifact.signature = "x";
  EXPECT_TRUE(signing::verify_manifest(unsigned_changes, key).ok());

  // Any signed value may not, not even the case of one letter.
  std::vector<std::function<void(UpdateManifest&)>> edits = {
      [](UpdateManifest& m) { m.app = "glimmeT"; },
      [](UpdateManifest& m) { m.channel = "beta"; },
      [](UpdateManifest& m) { m.version = "0.4.1"; },
      [](UpdateManifest& m) { m.build = 1044; },
      [](UpdateManifest& m) { m.artifact.url += "?"; },
      [](UpdateManifest& m) { m.artifact.size += 1; },
      [](UpdateManifest& m) {
        m.artifact.sha256[0] = static_cast<char>(
            std::toupper(m.artifact.sha256[0] == '0' ? 'a' : m.artifact.sha256[0]));
      },
      [](UpdateManifest& m) { m.min_os_version = "2.36"; },
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    auto m = good;
    edits[i](m);
    auto r = signing::verify_manifest(m, key);
    ASSERT_FALSE(r.ok()) << i;
    EXPECT_EQ(r.error().display(), "bad manifest signature") << i;
  }
  // Another key.
  auto foreign = signing::verify_manifest(good, TestKeys::from_seed(8).public_base64());
  ASSERT_FALSE(foreign.ok());
  EXPECT_EQ(foreign.error().kind, Kind::BadManifestSignature);
}

TEST(SigningTest, UpperCaseDigestIsSignedAsWritten) {
  const auto keys = TestKeys::from_seed(7);
  auto m = signed_release(keys);
  for (auto& c : m.artifact.sha256) c = static_cast<char>(std::toupper(c));
  keys.sign_manifest(m);
  EXPECT_NE(signing::signing_payload(m).find("artifact_sha256=" + m.artifact.sha256 + "\n"),
            std::string::npos);
  EXPECT_TRUE(signing::verify_manifest(m, keys.public_base64()).ok());
}

TEST(SigningTest, SignedValuesWithLineBreaksAreRefused) {
  const auto keys = TestKeys::from_seed(7);
  // A forged version that makes one line look like two: signed as written, still refused.
  auto m = feed::release("0.4.0\nplatform=linux", 1043, "https://x/a.zip");
  keys.sign_release(m, "x");
  auto r = signing::verify_manifest(m, keys.public_base64());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::BadManifestSignature);
  m = feed::release("0.4.0", 1043, "https://x/a.zip\r");
  keys.sign_release(m, "x");
  EXPECT_FALSE(signing::verify_manifest(m, keys.public_base64()).ok());
}

TEST(SigningTest, SignatureTextForms) {
  const auto keys = TestKeys::from_seed(7);
  auto key = signing::parse_public_key(keys.public_base64());
  ASSERT_TRUE(key.ok());
  const std::string msg = "message";
  const std::string sig = keys.sign(msg);
  ASSERT_EQ(sig.size(), 88u);
  ASSERT_EQ(sig.substr(86), "==");
  std::string url_safe = sig;
  for (auto& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  if (url_safe == sig) url_safe[0] = '-';  // make sure it uses the other alphabet
  const std::string raw(64, 'a');
  // The character before "==" carries four unused bits; set one of them.
  std::string loose_bits = sig;
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  loose_bits[85] = alphabet[alphabet.find(sig[85]) | 1];
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {sig, true},
      {"\n " + sig + "\n", true},
      {"\xE3\x80\x80" + sig + "\xC2\xA0", true},  // Unicode spaces around it
      {sig.substr(0, 40) + "\n" + sig.substr(40), false},
      {sig.substr(0, 86), false},
      {loose_bits, false},
      {url_safe, false},
      {feed::base64(std::string(63, 'a')), false},
      {feed::base64(std::string(65, 'a')), false},
      {feed::base64(raw), false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto r = signing::verify_with(*key, msg, c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.text;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind, Kind::BadManifestSignature);
    }
  }
}

TEST(SigningTest, PublicKeyErrors) {
  struct Case {
    std::string text;
    const char* display;
  } cases[] = {
      {"", "manifest parse: public key is not 32 bytes long"},
      {"not base64!", "manifest parse: public key base64: "},
      {feed::base64(std::string(31, 'a')), "manifest parse: public key is not 32 bytes long"},
      // The identity point has small order: refused.
      {feed::base64(std::string("\x01") + std::string(31, '\0')),
       "manifest parse: public key invalid: "},
  };
  for (const auto& c : cases) {
    auto r = signing::parse_public_key(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().kind, Kind::ManifestParse);
    EXPECT_EQ(r.error().display().rfind(c.display, 0), 0u) << r.error().display();
  }
  // An empty key fails the manifest check with the key's error, not a signature error.
  auto m = signed_release(TestKeys::from_seed(7));
  auto r = signing::verify_manifest(m, "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, Kind::ManifestParse);
}

}  // namespace
