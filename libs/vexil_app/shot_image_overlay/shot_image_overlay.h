// Image overlays of the annotation editor and the GIF writer that the comparison export and every
// GIF save use. Frames are BGRA, 4 bytes a pixel, rows packed end to end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_image_overlay {

// ---- decoding pictures users bring in ----

// Largest picture decoded, in pixels (1 GiB as BGRA); a 7680 x 32768 scrolling capture fits.
inline constexpr uint64_t kMaxDecodePixels = uint64_t{1} << 28;
// Largest file decode_image_bgra_path reads.
inline constexpr uint64_t kMaxDecodeFileBytes = uint64_t{1} << 30;

// A PNG, JPEG, GIF (first frame), WebP (first frame of an animation) or TIFF picture as 8-bit
// straight BGRA, the format told by its first bytes. The size is read from the header before any
// pixel buffer exists: more than kMaxDecodePixels fails with "image too large: W x H pixels".
// Other errors: "unsupported image format", "empty image" (a side of 0), the codec's text, or
// the text of a buffer that cannot be allocated.
vexil_core::Result<bgra::Image, std::string> decode_image_bgra(std::span<const uint8_t> bytes);

// Reads the file (a regular file of at most kMaxDecodeFileBytes; else the file system's text or
// "file too large") and decodes it as decode_image_bgra does.
vexil_core::Result<bgra::Image, std::string> decode_image_bgra_path(
    const std::filesystem::path& path);

// ---- the comparison GIF ----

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
