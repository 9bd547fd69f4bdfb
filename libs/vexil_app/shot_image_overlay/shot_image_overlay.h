// Image overlays of the annotation editor and the GIF writer that the comparison export and every
// GIF save use. Frames are BGRA, 4 bytes a pixel, rows packed end to end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_app::shot_image_overlay {

// One frame of a GIF, borrowed from its owner.
struct GifFrame {
  std::span<const uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

// A looping GIF of `frames` in memory: each frame quantised to its own palette (fully transparent
// pixels become the palette's transparent entry, all others opaque), shown for delay_ms (at least
// 20 ms) in hundredths of a second. Errors: "gif needs frames", "gif frame" (a frame holds fewer
// bytes than its size says), or the quantiser's or encoder's text.
vexil_core::Result<std::vector<uint8_t>, std::string> encode_compare_gif_bytes(
    std::span<const GifFrame> frames, uint32_t delay_ms);

// Builds the GIF as encode_compare_gif_bytes does and writes it to `path` in one piece, creating
// or replacing the file. Nothing is written when encoding fails; a write error gives the file
// system's text.
vexil_core::Result<void, std::string> encode_compare_gif(const std::filesystem::path& path,
                                                         std::span<const GifFrame> frames,
                                                         uint32_t delay_ms);

}  // namespace vexil_app::shot_image_overlay
