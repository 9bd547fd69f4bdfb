// File writing that never leaves a half-written file at the target path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "vexil_core/result.h"

namespace vexil_core::fs {

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to disk and renames it
// over `path` (creating or replacing it; a symbolic link at `path` is replaced, not followed).
// New files get the permission bits 0666 before the process umask. On failure the temporary file
// is removed and `path` is left as it was.
Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::span<const uint8_t> bytes);

}  // namespace vexil_core::fs
