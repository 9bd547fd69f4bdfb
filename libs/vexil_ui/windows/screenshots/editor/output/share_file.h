// The file a share hands on, without Qt: the finished picture as "<stem>.png" in a folder of its
// own under a folder private to the user, so two shares never overwrite each other and no other
// user can read or swap them. Folders left from earlier days are removed. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "vexil_core/result.h"

namespace vexil_ui::windows::screenshots::editor::output {

// $XDG_RUNTIME_DIR/glimmet/share, else the XDG cache folder's glimmet/share.
std::filesystem::path share_root();

// The file name of a share: the stem of the shot's file (or "Screenshot") with ".png"; path
// separators and control characters become "_".
std::string share_file_name(const std::string& stem);

// Writes `png` as `name` into a new 0700 folder under `root` (made 0700 itself; refused when it
// is a link or another user's), the file created exclusively with mode 0600. Answers its path.
vexil_core::Result<std::filesystem::path, std::string> write_share_file(
    const std::filesystem::path& root, const std::string& name, std::span<const uint8_t> png);

// Removes the share folders under `root` last changed more than `age` before `now`.
void remove_old_shares(const std::filesystem::path& root, std::filesystem::file_time_type now,
                       std::chrono::hours age = std::chrono::hours(24));

}  // namespace vexil_ui::windows::screenshots::editor::output
