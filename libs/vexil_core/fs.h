// File writing that never leaves a half-written file at the target path, and file reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "vexil_core/result.h"

namespace vexil_core::fs {

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to disk and renames it
// over `path` (creating or replacing it). A symbolic link at `path` is followed to its end and
// stays a link: the file it leads to is replaced, its temporary written beside it. A new file
// gets the permission bits `mode` (0666 unless given) before the process umask; a replaced file's
// owner bits are kept, and its group and other bits where `mode` grants them. Only a regular
// file is replaced: a pipe, socket, device or folder there (or at the link's end) is left as it
// is and the write fails (std::errc::invalid_argument, std::errc::is_a_directory). On failure the
// temporary file is removed and `path` is left as it was. After a successful write, temporary
// files of the target left by a writer process that no longer runs are removed.
Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::span<const uint8_t> bytes,
                                                unsigned mode = 0666);
Result<void, std::error_code> write_file_atomic(const std::filesystem::path& path,
                                                std::string_view bytes, unsigned mode = 0666);

// The file a write to `path` lands in: `path`, or the end of its chain of symbolic links (a
// relative link read from its own folder). A dangling link's target is where a new file goes.
Result<std::filesystem::path, std::error_code> write_target(const std::filesystem::path& path);

// Creates `path` with `bytes`, never replacing anything: when an entry of that name exists
// (also a dangling symbolic link) it fails with std::errc::file_exists and leaves it untouched.
// The file is written under a temporary name, flushed and linked into place, so it never appears
// half-written (on file systems without hard links it is created exclusively and written in
// place, and removed again on failure).
Result<void, std::error_code> write_new_file(const std::filesystem::path& path,
                                             std::span<const uint8_t> bytes, unsigned mode = 0666);

// The most any file is read whole: a picture or a package the user opens. Records of ours and the
// desktop's are a few kilobytes and pass a limit of their kind.
inline constexpr uint64_t kMaxReadBytes = uint64_t{256} << 20;

// The whole content of a regular file. A folder or another kind of file in its place (a named
// pipe, a socket, a device) is an error at once, without waiting for a writer
// (std::errc::is_a_directory, std::errc::invalid_argument). A file longer than `max_bytes` is
// std::errc::file_too_large (also one that grows past it while being read), refused before it is
// read.
Result<std::string, std::error_code> read_file(const std::filesystem::path& path,
                                               uint64_t max_bytes = kMaxReadBytes);

// Opens `path` for reading only when it is a regular file, checked on the opened descriptor: the
// open is non-blocking (a named pipe or a device answers at once and is never waited on), and the
// descriptor comes back blocking again. Another kind of file is std::errc::invalid_argument, a
// folder std::errc::is_a_directory. With `follow_links` false a link is refused (ELOOP). Any
// refusal but a missing file is told to the log once ("file refused: <path>: <cause>"), as is a
// file read_file refuses as too large.
Result<int, std::error_code> open_regular(const std::filesystem::path& path,
                                          bool follow_links = true);

// Reads exactly `out.size()` bytes of the file open as `fd` from `offset` into `out`, through
// short reads and interruptions, without moving the file's offset; false at the file's end or on
// an error.
bool read_at(int fd, uint64_t offset, std::span<uint8_t> out);

// Whether nothing is at `path` or a regular file is (a link is followed); false for a pipe,
// socket, device or folder. Checked on a non-blocking descriptor, for files a library opens by
// name itself.
bool regular_or_missing(const std::filesystem::path& path);

// Moves the entry at `path` (of any kind, a link not followed) out of the way to
// "<path><suffix>-<UTC date>-<time>" ("-2", "-3", ... after it when that name is taken), never
// replacing anything, and answers the new path. Used for what cannot be used where it stands (a
// damaged record, a pipe where a lock belongs): it is kept for the user to look at, never
// deleted. Fails (the entry stays) when it cannot be renamed.
Result<std::filesystem::path, std::error_code> set_aside(const std::filesystem::path& path,
                                                         std::string_view suffix);

// Flushes a folder's entries to disk, so that a rename or a new name in it survives a crash.
std::error_code sync_folder(const std::filesystem::path& folder);

}  // namespace vexil_core::fs
