// The check of a downloaded archive: its size, its SHA-256 and the feed's signature over the
// digest's hex text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "vexil_core/result.h"
#include "vexil_updater/error.h"

namespace vexil_updater {
struct Artifact;
}

namespace vexil_updater::verify {

// Lower-case hex, two digits a byte.
std::string hex(std::span<const uint8_t> bytes);
// The file's SHA-256 as 64 lower-case hex digits, read in 64 KiB pieces.
vexil_core::Result<std::string, UpdateError> sha256_file(const std::filesystem::path& path);

// Size (unless 0), digest (letter case aside) and signature with the services' key. A file that
// fails the size, digest or signature is deleted, so the next download fetches it again.
vexil_core::Result<void, UpdateError> verify_download(const std::filesystem::path& path,
                                                      const Artifact& artifact);

}  // namespace vexil_updater::verify
