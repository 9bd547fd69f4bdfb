// The screenshot module: the error of the screenshot pipeline and the pixel operations shared by
// the pipeline and the windows that export, pin, drag and annotate shots (encoding a BGRA buffer
// as PNG, WebP, JPEG or GIF, scaling a capture to one pixel per point, scaling for previews).
// Pixels are BGRA, 4 bytes a pixel, straight alpha, rows packed end to end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "vexil_app/settings/enums.h"
#include "vexil_capture/error.h"
#include "vexil_core/result.h"

namespace vexil_app::screenshot {

class ScreenshotError {
 public:
  enum class Kind : uint8_t { Capture, Io, Encode, Cancelled, AccessibilityRequired };

  static ScreenshotError capture(vexil_capture::CaptureError error);
  static ScreenshotError io(std::error_code error);
  static ScreenshotError encode(std::string text);
  static ScreenshotError cancelled();
  static ScreenshotError accessibility_required();
  // A capture or recognition error converts into the Capture case.
  ScreenshotError(vexil_capture::CaptureError error);

  Kind kind() const { return kind_; }
  // The capture error of Capture; null otherwise.
  const vexil_capture::CaptureError* capture_error() const {
    return capture_ ? &*capture_ : nullptr;
  }
  std::error_code io_error() const { return io_; }
  // The text of Encode; empty otherwise.
  const std::string& text() const { return text_; }

  // The display text, for example "encode failed: jpeg".
  std::string message() const;

 private:
  ScreenshotError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<vexil_capture::CaptureError> capture_;
  std::error_code io_;
  std::string text_;
};

// A scaled copy of an image.
struct BgraImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The file bytes of `pixels` (width × height BGRA) in `format`. `quality` matters only for jpeg
// (clamped to 40..100). png and webp are lossless and keep alpha; jpeg is flattened onto white;
// gif is a one-frame GIF with a 50 cs delay.
vexil_core::Result<std::vector<uint8_t>, ScreenshotError> encode_image(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
    settings::ShotExportFormat format, uint8_t quality);

// Encodes as `encode_image` does and writes the file, creating or replacing it. The file is
// written under a temporary name and renamed into place, so a failure never leaves a partial file.
vexil_core::Result<void, ScreenshotError> save_image(const std::filesystem::path& path,
                                                     std::span<const uint8_t> pixels,
                                                     uint32_t width, uint32_t height,
                                                     settings::ShotExportFormat format,
                                                     uint8_t quality);

// Shrinks a capture to one pixel per point by averaging blocks of about factor × factor pixels
// (factor = pixels per point). Factors up to 1.01 return an unchanged copy.
BgraImage downscale_to_1x(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                          double factor);

// Resizes by `factor`, clamped to 0.05..1, with a triangle filter. Factors from 0.999 and sizes
// that would not change return an unchanged copy.
BgraImage scale_bgra(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                     float factor);
// Resizes to exactly `new_width` x `new_height` with the triangle filter of `scale_bgra` (the
// same bytes for the same sizes). Empty when the buffer is shorter than width × height × 4 or
// a side is 0.
BgraImage resample_bgra(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                        uint32_t new_width, uint32_t new_height);

}  // namespace vexil_app::screenshot
