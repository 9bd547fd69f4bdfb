// The update manifest the feed answers a check with: the newest release for one product, channel
// and platform, its archive and the signature over its essential fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_core/result.h"
#include "vexil_updater/error.h"

namespace vexil_updater {

// The platform this build reads manifests for.
inline constexpr std::string_view kPlatform = "linux";

struct Artifact {
  std::string url;
  uint64_t size = 0;  // 0: no size given, size checks off
  std::string sha256;
  std::string signature;  // Base64 Ed25519 signature of the lower-case hex digest
  std::string architecture;
};

struct ReleaseNotes {
  std::string title;
  std::string url;
};

struct Rollout {
  bool enabled = false;
  uint8_t percentage = 0;
};

struct UpdateManifest {
  uint32_t schema_version = 0;
  std::string app;
  std::string platform;
  std::string channel;
  std::string version;
  uint64_t build = 0;
  std::optional<std::string> min_os_version;
  bool mandatory = false;
  std::optional<uint64_t> minimum_build;
  std::string published_at;
  std::optional<ReleaseNotes> release_notes;
  Artifact artifact;
  std::string signature;
  std::optional<Rollout> rollout;
  bool disabled = false;

  // The whole response body; ManifestParse (JSON message with its position), then
  // UnsupportedSchema (not 1), then PlatformMismatch (not exactly kPlatform).
  static vexil_core::Result<UpdateManifest, UpdateError> from_json(std::string_view text);
};

}  // namespace vexil_updater
