// Ed25519 signatures of the feed: one over nine essential lines of the manifest, one over the
// archive's hex digest. The public key is the updater services' 44 characters of Base64.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_core/result.h"
#include "vexil_updater/error.h"

namespace vexil_updater {
struct UpdateManifest;
}

namespace vexil_updater::signing {

struct VerifyingKey {
  std::array<uint8_t, 32> bytes{};
};

// "app=…\nplatform=…\nchannel=…\nversion=…\nbuild=…\nartifact_url=…\nartifact_size=…\n
// artifact_sha256=…\nmin_os_version=…\n", values as they stand.
std::string signing_payload(const UpdateManifest& manifest);

// Standard Base64 with correct padding over the whole text, after trimming white space at both
// ends; nothing when it is not.
std::optional<std::string> decode_base64(std::string_view text);

// ManifestParse "public key base64: …", "public key is not 32 bytes long" or
// "public key invalid: …".
vexil_core::Result<VerifyingKey, UpdateError> parse_public_key(std::string_view text);
// BadManifestSignature for any failure (not Base64, not 64 bytes, not valid).
vexil_core::Result<void, UpdateError> verify_with(const VerifyingKey& key, std::string_view message,
                                                  std::string_view signature);
// The manifest's own signature with the services' key. A signed value holding a line break
// fails too: it could make the nine lines say something else.
vexil_core::Result<void, UpdateError> verify_manifest(const UpdateManifest& manifest);
vexil_core::Result<void, UpdateError> verify_manifest(const UpdateManifest& manifest,
                                                      std::string_view key_text);

}  // namespace vexil_updater::signing
