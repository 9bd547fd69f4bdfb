// The files a pin hands to a drag-out, without Qt: a folder private to the user, files created
// exclusively with owner-only permissions under names that never replace anything, and the
// clean-up of files left from earlier days. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "vexil_core/result.h"

namespace vexil_ui::windows::screenshots::pin {

// $XDG_RUNTIME_DIR/glimmet/drag, else the XDG cache folder's glimmet/drag.
std::filesystem::path drag_folder();

// Creates `folder` (and its parents) and makes it 0700; refuses a folder that is a symbolic
// link or belongs to another user.
vexil_core::Result<void, std::string> prepare_drag_folder(const std::filesystem::path& folder);

// Writes `bytes` to a new file in `folder` named like next_pin_drag_path's, mode 0600, created
// exclusively (another name when one exists meanwhile). Answers the path.
vexil_core::Result<std::filesystem::path, std::string> write_drag_file(
    const std::filesystem::path& folder, std::span<const uint8_t> bytes);

// Removes the regular files in `folder` last changed more than `age` before `now`.
void remove_old_drag_files(const std::filesystem::path& folder, std::filesystem::file_time_type now,
                           std::chrono::hours age = std::chrono::hours(24));

}  // namespace vexil_ui::windows::screenshots::pin
