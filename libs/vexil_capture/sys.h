// Small system services: the free space of the volume that will hold a file, and the process id
// of the frontmost application.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "vexil_capture/error.h"
#include "vexil_core/result.h"

namespace vexil_capture {
class ContentProvider;
}

namespace vexil_capture::sys {

// Bytes available to unprivileged users on the volume of `path`, or of its nearest existing
// ancestor when `path` does not exist yet. Fails with "no existing parent directory for disk space
// check" (not found) when no ancestor exists, or with the error of statvfs.
vexil_core::Result<uint64_t, IoError> free_disk_space(const std::filesystem::path& path);

// The owner of the active window (_NET_ACTIVE_WINDOW, else the input focus), or none.
std::optional<int32_t> frontmost_app_pid(ContentProvider& provider);
std::optional<int32_t> frontmost_app_pid();

}  // namespace vexil_capture::sys
