// Installing a verified archive beside the running version and switching over.
//
// Layout: <root>/versions/<version>/{bin/glimmet, bin/glimmet-agent, share/glimmet/app-id} and
// the link <root>/current -> versions/<version>. The archive is a ZIP of one version folder. It
// is unpacked into a fresh private folder versions/.incoming-<random> under strict rules (plain
// relative names, no "..", links or devices, sizes checked against the free space and a cap,
// every file created anew and held to its listed size), checked (bin/glimmet executable, app-id
// ours) and renamed to versions/<version>; `current` is switched (one rename) only by the health
// check, once the new version has answered (see health.h). No script or child process runs; a
// failure leaves `current` and the versions folder as they were.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "vexil_core/result.h"
#include "vexil_updater/error.h"

namespace vexil_updater {
struct UpdateManifest;
}

namespace vexil_updater::installer {

// The identifier every installed version carries in share/glimmet/app-id.
inline constexpr const char* kAppId = "glim.tarnell.app";
// The most an archive may unpack to.
inline constexpr uint64_t kMaxUnpacked = uint64_t{4} << 30;

struct Installation {
  std::filesystem::path root;         // holds versions/ and current
  std::filesystem::path version_dir;  // the running version's folder
};

// The installation of the services' executable (<root>/versions/<v>/bin/<exe>), or NotAppBundle.
vexil_core::Result<Installation, UpdateError> current_installation();

// Installs the archive at `artifact` (already verified) for `manifest` beside the running
// version. Answers the new version's program: <root>/versions/<version>/bin/glimmet. Writes the
// update state (status "pending"); `current` stays.
vexil_core::Result<std::filesystem::path, UpdateError> install(
    const UpdateManifest& manifest, const std::filesystem::path& artifact);

// "2026-03-01T09:05:00Z", or "" when the clock cannot be read.
std::string utc_timestamp();

// Whether <root>/versions/<version> holds its program (bin/glimmet, a regular executable file).
bool has_program(const std::filesystem::path& root, const std::string& version);

// Points <root>/current at `target` (relative to root) with one rename; a folder without its
// program (bin/glimmet) is never pointed at (std::errc::no_such_file_or_directory).
std::error_code switch_current(const std::filesystem::path& root, const std::string& target);

// Replaces this process with the previous version's entry as the watcher (`--after-update`),
// which starts the new version `exe` and makes it `current` once it answers. The error comes back
// when the watcher cannot start; the new version then does not run (the next start settles the
// pending switch).
std::error_code relaunch(const std::filesystem::path& exe, const Installation& previous);

}  // namespace vexil_updater::installer
