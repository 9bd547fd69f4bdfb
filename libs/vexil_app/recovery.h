// Interrupted recordings: the lock marker a recording keeps in its bundle while it runs, the scan
// for bundles left without a manifest, their restore (a manifest rebuilt from the track files,
// WAV headers repaired) and their removal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/library.h"
#include "vexil_core/result.h"

namespace vexil_app::recovery {

inline constexpr const char* kLockName = ".recording";
// Room a running recording keeps aside to close its bundle on a full disk; it goes with the lock.
inline constexpr const char* kReserveName = ".reserve";
// Bundles this large are offered without a lock marker.
inline constexpr uint64_t kUnmarkedMinBytes = 65536;

struct IncompleteRecording {
  std::optional<uint64_t> duration_ms;
  std::filesystem::path path;
  std::string name;
  library::FileTime modified;
  uint64_t size_bytes = 0;
};

// Writes ".recording" ("vexil-recording\nstarted=<unix seconds>\n"), private to the user (0600),
// replacing an earlier marker.
vexil_core::Result<void, std::string> write_recording_lock(const std::filesystem::path& dir);
// Removes the marker; errors (a missing marker too) are ignored.
void clear_recording_lock(const std::filesystem::path& dir);

// The interrupted bundles of `folder`, newest first: no manifest, a screen track, and the marker
// or at least 64 KiB of content. The bundle being recorded now is never listed. Stale markers of
// finished bundles are removed on the way.
std::vector<IncompleteRecording> find_incomplete_recordings_in(const std::filesystem::path& folder);
// The same in the recordings folder of the settings on disk.
std::vector<IncompleteRecording> find_incomplete_recordings();

// Why an interrupted recording was not restored, told where it is found; the text is for the log.
enum class RecoverFault { NotABundle, TrackNotAFile, NoTracks, Io };
struct RecoverError {
  RecoverFault fault = RecoverFault::Io;
  std::string text;
  std::error_code io;  // Io only, when the system gave one
};

// Rebuilds "session.json" from the track files present; answers the bundle.
vexil_core::Result<std::filesystem::path, RecoverError> recover_recording(
    const std::filesystem::path& dir);
// Removes an interrupted bundle of the recordings folder `root`.
vexil_core::Result<void, std::string> discard_incomplete_in(const std::filesystem::path& root,
                                                            const std::filesystem::path& dir);
// The same in the recordings folder of the settings on disk.
vexil_core::Result<void, std::string> discard_incomplete(const std::filesystem::path& dir);

// Reads `length` bytes at `offset`; false when they cannot all be read.
using ReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> out)>;
// The pixel size of the first track header of a QuickTime/MP4 file of `size` bytes that has one
// of at least 2 × 2, walking box headers only (nested at most 8 deep).
std::optional<std::pair<uint32_t, uint32_t>> probe_track_size(uint64_t size, const ReadAt& read);
std::optional<std::pair<uint32_t, uint32_t>> probe_track_size(std::span<const uint8_t> bytes);
std::optional<std::pair<uint32_t, uint32_t>> probe_track_size_of_file(
    const std::filesystem::path& file);

// Sets the RIFF and data sizes of a canonical 44-byte-header WAV file from its length (sizes past
// 32 bits are written as 0xFFFFFFFF). Files of 43 bytes or less, or not starting with "RIFF", are
// left alone.
vexil_core::Result<void, std::string> repair_wav_header(const std::filesystem::path& file);

}  // namespace vexil_app::recovery
