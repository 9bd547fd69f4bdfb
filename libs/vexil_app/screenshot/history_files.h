// The shot files of a screenshot folder as found on disk, for putting back into the history what
// a process killed while saving left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil_app::screenshot {

struct FoundShot {
  std::filesystem::path path;
  uint64_t modified_unix = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The pixel size of a complete PNG file (signature, header, and the end chunk as its last
// bytes); none for anything else, a file cut short included. Reads 45 bytes; never opens a file
// that is not a regular one.
std::optional<std::pair<uint32_t, uint32_t>> complete_png_size(const std::filesystem::path& file);

// True for "Glimmet-YYYY-MM-DD-hh-mm-ss.png" and its "-N" forms: the names the pipeline gives.
bool is_shot_name(std::string_view name);

// Moves every complete PNG that a writer no longer running left under a temporary name
// (".<name>.png.tmp-<pid>-<n>") to <name>.png, or the next free "-N" name when that is taken by a
// different file; a temporary whose file is already in place, or that is incomplete, is removed.
// Left-over temporaries of the history file `history_file_name` are removed. Then lists the
// complete shot PNGs of the folder (regular files, links not followed).
std::vector<FoundShot> recover_shot_files(const std::filesystem::path& folder,
                                          std::string_view history_file_name);

}  // namespace vexil_app::screenshot
