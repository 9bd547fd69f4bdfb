// A GIF file for the clipboard, and file names as URIs for drags and file copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_app::shot_delivery {

// The file's bytes: "not a gif" unless the extension is .gif in any letter case, "gif is empty"
// below 6 bytes (a GIF header), else the read error's text.
vexil_core::Result<std::vector<uint8_t>, std::string> read_gif_file(
    const std::filesystem::path& path);

// "file://" and the absolute path with every byte outside the unreserved set and "/"
// percent-encoded, so that a name that is not UTF-8 round-trips exactly.
std::string file_uri(const std::filesystem::path& path);

}  // namespace vexil_app::shot_delivery
