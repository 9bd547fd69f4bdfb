#include "vexil_updater/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vexil_updater::UpdateError;
using vexil_updater::UpdateManifest;
using Kind = UpdateError::Kind;

// A valid manifest with `extra` members placed before the required ones and `replace` pairs
// applied to the text.
std::string manifest_text(const std::string& extra = "", const std::string& platform = "linux",
                          const std::string& build = "1043") {
  return "{" + extra + R"("schema_version": 1, "app": "glimmet", "platform": ")" + platform +
         R"(", "channel": "stable", "version": "0.4.0", "build": )" + build +
         R"(, "published_at": "2026-03-01", "artifact": {"url": "https://x/a.zip", "size": 5,
         "sha256": "AB", "signature": "s", "architecture": "x86_64"}, "signature": "m"})";
}

TEST(ManifestTest, MinimalManifestTakesTheDefaults) {
  auto m = UpdateManifest::from_json(manifest_text());
  ASSERT_TRUE(m.ok()) << m.error().display();
  EXPECT_FALSE(m->mandatory);
  EXPECT_FALSE(m->disabled);
  EXPECT_FALSE(m->min_os_version);
  EXPECT_FALSE(m->minimum_build);
  EXPECT_FALSE(m->release_notes);
  EXPECT_FALSE(m->rollout);
  EXPECT_EQ(m->build, 1043u);
  EXPECT_EQ(m->artifact.sha256, "AB");
}

TEST(ManifestTest, ReadsAndRefusesAsTheRulesSay) {
  struct Case {
    const char* name;
    std::string text;
    Kind kind;
    const char* contains;  // in display(); "" for a success
  } cases[] = {
      {"null rollout", manifest_text(R"("rollout": null, )"), Kind::Network, ""},
      {"camel case key ignored with a full manifest",
       manifest_text(R"("schemaVersion": 7, "extra": [1, {"a": null}], )"), Kind::Network, ""},
      {"rollout", manifest_text(R"("rollout": {"enabled": true, "percentage": 255}, )"),
       Kind::Network, ""},
      {"schema 2 missing a field", R"({"schema_version": 2, "app": "a", "platform": "linux"})",
       Kind::ManifestParse, "missing field `channel`"},
      {"schema 2",
       manifest_text(R"("schema_version": 2, )")
           .replace(manifest_text(R"("schema_version": 2, )").find("\"schema_version\": 1, "), 21,
                    ""),
       Kind::UnsupportedSchema, "unsupported schema version 2"},
      {"platform case", manifest_text("", "Linux"), Kind::PlatformMismatch,
       "platform mismatch: Linux"},
      {"macOS", manifest_text("", "macOS"), Kind::PlatformMismatch, "platform mismatch: macOS"},
      {"empty platform", manifest_text("", ""), Kind::PlatformMismatch, "platform mismatch: "},
      {"null mandatory", manifest_text(R"("mandatory": null, )"), Kind::ManifestParse,
       "invalid type: null, expected a boolean"},
      {"rollout without percentage", manifest_text(R"("rollout": {"enabled": true}, )"),
       Kind::ManifestParse, "missing field `percentage`"},
      {"percentage 300", manifest_text(R"("rollout": {"enabled": true, "percentage": 300}, )"),
       Kind::ManifestParse, "invalid value: integer `300`"},
      {"build as text", manifest_text("", "linux", "\"42\""), Kind::ManifestParse,
       "invalid type: string \"42\""},
      {"build as float", manifest_text("", "linux", "42.0"), Kind::ManifestParse,
       "invalid type: floating point `42"},
      {"two app", manifest_text(R"("app": "glimmet", )"), Kind::ManifestParse,
       "duplicate field `app`"},
      {"camel case only", R"({"schemaVersion": 1})", Kind::ManifestParse,
       "missing field `schema_version`"},
      {"artifact before signature",
       R"({"schema_version": 1, "app": "a", "platform": "linux", "channel": "c",
          "version": "1.0.0", "build": 1, "published_at": "p"})",
       Kind::ManifestParse, "missing field `artifact`"},
      {"not an object", "[]", Kind::ManifestParse, "invalid"},
      {"trailing", manifest_text() + "x", Kind::ManifestParse, "trailing characters"},
  };
  for (const auto& c : cases) {
    auto m = UpdateManifest::from_json(c.text);
    if (std::string(c.contains).empty()) {
      EXPECT_TRUE(m.ok()) << c.name << ": " << m.error().display();
      continue;
    }
    ASSERT_FALSE(m.ok()) << c.name;
    EXPECT_EQ(m.error().kind, c.kind) << c.name << ": " << m.error().display();
    EXPECT_NE(m.error().display().find(c.contains), std::string::npos)
        << c.name << ": " << m.error().display();
  }
}

TEST(ManifestTest, ParseErrorsCarryTheirPosition) {
  auto m = UpdateManifest::from_json("{\n  \"build\": \"42\"\n}");
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().display().rfind("manifest parse: invalid type: ", 0), 0u);
  EXPECT_NE(m.error().display().find(" at line 2 column "), std::string::npos)
      << m.error().display();
}

TEST(UpdateErrorTest, DisplayTexts) {
  struct Case {
    UpdateError e;
    const char* text;
  } cases[] = {
      {UpdateError::network("timed out"), "network: timed out"},
      {UpdateError::manifest_parse("x"), "manifest parse: x"},
      {UpdateError::unsupported_schema(0), "unsupported schema version 0"},
      {UpdateError::platform_mismatch(""), "platform mismatch: "},
      {UpdateError::of(Kind::BadManifestSignature), "bad manifest signature"},
      {UpdateError::of(Kind::Sha256Mismatch), "sha256 mismatch"},
      {UpdateError::of(Kind::BadArtifactSignature), "bad artifact signature"},
      {UpdateError::invalid_bundle("entry escapes the folder: ../x"),
       "invalid bundle: entry escapes the folder: ../x"},
      {UpdateError::of(Kind::NotAppBundle), "not running from an installed version"},
      {UpdateError::of(Kind::Cancelled), "cancelled"},
      {UpdateError::from_io(std::make_error_code(std::errc::no_space_on_device)),
       "io: No space left on device (os error 28)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.e.display(), c.text);
}

}  // namespace
