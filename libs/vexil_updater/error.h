// The one error of the updater: every fallible operation answers its result or one UpdateError,
// whose display() text the updater window shows as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace vexil_updater {

struct UpdateError {
  enum class Kind {
    Network,
    ManifestParse,
    UnsupportedSchema,
    PlatformMismatch,
    BadManifestSignature,
    Sha256Mismatch,
    BadArtifactSignature,
    InvalidBundle,
    NotAppBundle,
    Cancelled,
    Io,
    NotConfigured,  // the build carries no update key
  };

  Kind kind = Kind::Network;
  std::string text;     // Network, ManifestParse, PlatformMismatch, InvalidBundle
  uint32_t schema = 0;  // UnsupportedSchema
  std::error_code io;   // Io

  static UpdateError network(std::string text) { return {Kind::Network, std::move(text), 0, {}}; }
  static UpdateError manifest_parse(std::string text) {
    return {Kind::ManifestParse, std::move(text), 0, {}};
  }
  static UpdateError unsupported_schema(uint32_t v) { return {Kind::UnsupportedSchema, {}, v, {}}; }
  static UpdateError platform_mismatch(std::string p) {
    return {Kind::PlatformMismatch, std::move(p), 0, {}};
  }
  static UpdateError invalid_bundle(std::string text) {
    return {Kind::InvalidBundle, std::move(text), 0, {}};
  }
  static UpdateError of(Kind kind) { return {kind, {}, 0, {}}; }
  static UpdateError from_io(std::error_code ec) { return {Kind::Io, {}, 0, ec}; }

  // "network: …", "sha256 mismatch", "io: No space left on device (os error 28)", ...
  std::string display() const;
};

}  // namespace vexil_updater
