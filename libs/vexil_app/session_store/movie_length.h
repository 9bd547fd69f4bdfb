// How long a recorded movie plays, read from its boxes: the end of its last whole fragment (a
// movie cut short by a crash ends where its last complete fragment ends), or the media header's
// duration of a movie without fragments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace vexil_app::session_store {

// Reads `out.size()` bytes at `offset`; false when they cannot all be read.
using MovieReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> out)>;

// The playing time in milliseconds of the first track of a QuickTime/MP4 file of `size` bytes;
// none when the file has no media header or nothing whole to play.
std::optional<uint64_t> movie_duration_ms(uint64_t size, const MovieReadAt& read);
std::optional<uint64_t> movie_duration_ms(std::span<const uint8_t> bytes);
// The same for a regular file (anything else answers none).
std::optional<uint64_t> movie_duration_ms_of_file(const std::filesystem::path& file);

// How many bytes from the file's start hold only whole boxes a player reads to their end: the
// boxes before the first fragment, then each fragment whose samples are all in the file and the
// whole boxes after it. A whole file answers its size; one cut short by a full disk, the end of
// its last whole fragment.
uint64_t whole_movie_bytes(uint64_t size, const MovieReadAt& read);
// Cuts a regular file to its whole_movie_bytes, so that it plays to its last whole fragment
// instead of stopping on a broken one; false when the file could not be read or cut.
bool cut_movie_to_whole_fragments(const std::filesystem::path& file);

}  // namespace vexil_app::session_store
