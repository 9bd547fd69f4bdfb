// PNG files of finished stills.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "vexil_core/result.h"

namespace vexil_render {

// Writes premultiplied BGRA pixels as a PNG file, replacing any file at the path atomically.
vexil_core::Result<void, std::string> write_png(const std::filesystem::path& path,
                                                std::span<const uint8_t> bgra, uint32_t width,
                                                uint32_t height);

}  // namespace vexil_render
