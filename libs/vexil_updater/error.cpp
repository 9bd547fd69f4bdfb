#include "vexil_updater/error.h"

namespace vexil_updater {

std::string UpdateError::display() const {
  switch (kind) {
    case Kind::Network:
      return "network: " + text;
    case Kind::ManifestParse:
      return "manifest parse: " + text;
    case Kind::UnsupportedSchema:
      return "unsupported schema version " + std::to_string(schema);
    case Kind::PlatformMismatch:
      return "platform mismatch: " + text;
    case Kind::BadManifestSignature:
      return "bad manifest signature";
    case Kind::Sha256Mismatch:
      return "sha256 mismatch";
    case Kind::BadArtifactSignature:
      return "bad artifact signature";
    case Kind::InvalidBundle:
      return "invalid bundle: " + text;
    case Kind::NotAppBundle:
      return "not running from an installed version";
    case Kind::Cancelled:
      return "cancelled";
    case Kind::NotConfigured:
      return "updates are not set up for this build";
    case Kind::Io:
      return "io: " + io.message() + " (os error " + std::to_string(io.value()) + ")";
  }
  return {};
}

}  // namespace vexil_updater
