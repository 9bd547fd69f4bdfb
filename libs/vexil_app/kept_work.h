// Editor work kept on disk so that no road drops it: every open editor with changes keeps a
// package copy of its document ("open-<session>-<seq>.glim") while it runs, and a closed one
// leaves its last copy as "closed-<ms>-<session>-<seq>.glim". Copies a session left open (it
// quit, was updated or crashed) and closed copies are what "restore recently closed" brings back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_app::kept_work {

// $XDG_DATA_HOME/Glimmet/unsaved (~/.local/share/...); without a home folder the configuration
// folder's "unsaved".
std::filesystem::path folder();
// This process's name among sessions: "<pid>-<start ms>" (set once, on the first call).
const std::string& session_token();

// The copy an open editor keeps while it runs.
std::filesystem::path open_copy(const std::filesystem::path& folder, std::string_view session,
                                uint64_t seq);
// The name of a closed editor's copy; the time (ms since 1970) is written with 15 digits so that
// names sort by it.
std::filesystem::path closed_copy(const std::filesystem::path& folder, std::string_view session,
                                  uint64_t seq, uint64_t now_ms);

// What restoring brings back, oldest first: every copy another session left open, else the newest
// closed copy; nothing when there is none. Only regular files count.
std::vector<std::filesystem::path> to_restore(const std::filesystem::path& folder,
                                              std::string_view session);
// Largest total of the closed copies: older ones go first once it is passed.
inline constexpr uint64_t kClosedBytesLimit = uint64_t{2} << 30;
// Removes every closed copy but the newest `keep`, and then the oldest ones while the rest are
// larger than `max_bytes` together (the newest stays whatever its size).
void prune_closed(const std::filesystem::path& folder, std::size_t keep = 20,
                  uint64_t max_bytes = kClosedBytesLimit);

}  // namespace vexil_app::kept_work
