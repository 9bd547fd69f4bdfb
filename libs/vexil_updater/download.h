// The download of an offer's archive into <updates>/<version>/: resumed from its partial file,
// reported chunk by chunk, cancellable, held to the promised size and to the free space.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "vexil_core/result.h"
#include "vexil_updater/error.h"

namespace vexil_updater {
struct UpdateManifest;
}

namespace vexil_updater::download {

// Bytes done, expected size (0: unknown). Called on the downloading thread; keep it cheap.
using Progress = std::function<void(uint64_t done, uint64_t expected)>;

// The longest archive taken, with or without a promised size.
inline constexpr uint64_t kMaxArtifact = uint64_t{4} << 30;

// The services' updates folder.
std::filesystem::path updates_dir();
// <updates>/<version>; none when the version is not a strict semantic version.
std::optional<std::filesystem::path> release_dir(const UpdateManifest& manifest);
// The last segment of the address's path when it is made of [A-Za-z0-9._-] (not "." or ".."),
// else "update.zip".
std::string artifact_file_name(const std::string& url);

// The path of the complete archive (not yet verified). A final file already there is answered
// when its digest is the manifest's, else deleted and fetched again. A partial file is trusted
// only when it was begun for this archive (<name>.part.sha256 holds the manifest's digest): of the
// expected size it is renamed without a request when its digest is the manifest's; a shorter one
// is resumed with a range (appended on a 206 at its end, restarted from 0 on a 200, on a 206
// elsewhere and on 416), and a resumed file whose digest is not the manifest's is fetched again
// from 0. Any other partial file is fetched again from 0. Cancel keeps the partial file. One
// download of a release at a time: a second one finds the partial file locked (io: resource
// busy).
vexil_core::Result<std::filesystem::path, UpdateError> download(
    const UpdateManifest& manifest, const Progress& progress, const std::atomic<bool>& cancel,
    const std::optional<std::string>& proxy, const std::optional<std::string>& app_id);

}  // namespace vexil_updater::download
