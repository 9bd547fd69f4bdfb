// The record of the last update attempt, <updates>/update-state.json: which version was left for
// which, when, and how it ended. "pending" from the switch until the new version has answered its
// first hand-off, then "installed"; "failed" (with the reason) when it exited or stayed silent
// and the previous version was put back. The program reads it at start to tell the user once
// about a failure, and the check reads it so that a failed build is not offered again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vexil_core/result.h"

namespace vexil_updater {
struct UpdateManifest;
}

namespace vexil_updater::update_state {

inline constexpr const char* kPending = "pending";
inline constexpr const char* kInstalled = "installed";
inline constexpr const char* kFailed = "failed";

struct UpdateState {
  std::string previous_version;
  uint64_t previous_build = 0;
  std::string target_version;
  uint64_t target_build = 0;
  std::string attempted_at;
  std::string status = kPending;
  std::string target_sha256;  // the archive's digest; tells a re-release of the same build apart
  std::string failure;        // why the version was put back ("" unless failed)
  bool reported = false;      // the user has been told of the outcome
};

// <updates>/update-state.json.
std::filesystem::path path();

// The state, or none (missing, unreadable, not a state). A state whose version names are not
// versions is refused: it is moved to refused_path() for the user to be told (take_refused).
std::optional<UpdateState> read();
vexil_core::Result<void, std::error_code> write(const UpdateState& s);

// The JSON text as written: two-space indent, keys in the order of the record.
std::string to_text(const UpdateState& s);
std::optional<UpdateState> from_text(std::string_view text);

// Whether both version names are strict versions (paths are built from them, so nothing else is
// ever used: "../x" or "a/b" would lead out of the installation).
bool names_are_versions(const UpdateState& s);

// <updates>/update-state.json.refused: a refused state, until the user has been told.
std::filesystem::path refused_path();
// Moves the state to refused_path(), never over an earlier one; when it cannot be moved it stays
// where it is (told to the log) and the error comes back.
std::error_code refuse();
// A refused state that waits to be told: it is moved to its kept name
// (update-state.json.refused-<UTC date>-<time>), whose path comes back.
std::optional<std::filesystem::path> take_refused();

// Whether the feed offers exactly the build that failed last (same version, build and digest).
bool failed_before(const UpdateState& s, const UpdateManifest& m);

}  // namespace vexil_updater::update_state
