// The writers of area-recording exports: they drive the native GIF, MP4 and WebP writers
// (native/region_writers.h) frame by frame, report progress from 50 to 100 percent (the first
// half belongs to the caller's frame preparation) and stop when the progress callable says so.
// Every failure is the encoder case of CaptureError; a stop is its Cancelled case.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "vexil_capture/error.h"
#include "vexil_core/result.h"

namespace vexil_capture::encoder::region_export {

// A borrowed BGRA frame, rows packed.
struct ExportFrame {
  std::span<const uint8_t> pixels;
  uint64_t t_ms = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Takes a percentage (0..100) and answers whether to go on; called on the exporting thread.
using ExportProgress = std::function<bool(uint32_t percent)>;

// Frames keep their recording times, made relative to the first; the file loops forever.
// `gif_quality` 1..100.
vexil_core::Result<void, CaptureError> write_bgra_gif(const std::filesystem::path& path,
                                                      int32_t fps, uint8_t gif_quality,
                                                      std::span<const ExportFrame> frames,
                                                      const ExportProgress& progress);
// H.264 High profile; the first frame is presented at zero.
vexil_core::Result<void, CaptureError> write_bgra_mp4(const std::filesystem::path& path,
                                                      int32_t fps,
                                                      std::span<const ExportFrame> frames,
                                                      const ExportProgress& progress);
// Frames keep their recording times, made relative to the first (one less than 20 ms after the
// frame before it is left out); the last shows for max(delay_ms, 20) ms; the file loops forever.
vexil_core::Result<void, CaptureError> write_bgra_webp(const std::filesystem::path& path,
                                                       uint32_t delay_ms,
                                                       std::span<const ExportFrame> frames,
                                                       const ExportProgress& progress);

// The path as the C string the native writers take: UTF-8 without NUL bytes.
vexil_core::Result<std::string, CaptureError> path_to_cstring(const std::filesystem::path& path);
// The text of a native error buffer up to its first NUL, invalid UTF-8 replaced.
std::string c_error_text(const std::array<char, 512>& buffer);

}  // namespace vexil_capture::encoder::region_export
