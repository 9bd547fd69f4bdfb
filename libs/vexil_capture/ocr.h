// Text and QR recognition in a BGRA image held in memory (Tesseract for text, ZXing for QR
// codes). Results are lines with rectangles in pixels of the given image, in reading order. The
// recognisers block the calling thread and belong on background threads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexil_capture/error.h"
#include "vexil_core/result.h"

namespace vexil_capture {

// One line of recognised text or of a QR payload; x, y from the image's top-left corner, width
// and height at least 1.
struct OcrLine {
  std::string text;
  float x = 0;
  float y = 0;
  float width = 1;
  float height = 1;
  // What comes between this line and the next when they are copied together: a line break, or
  // nothing where a QR payload was wrapped only to be drawn.
  std::string joiner = "\n";
  friend bool operator==(const OcrLine&, const OcrLine&) = default;
};

struct OcrLayout {
  // Text: top to bottom. QR codes: code by code, each code's lines top to bottom.
  std::vector<OcrLine> lines;

  // The lines' texts, each followed by its joiner but the last; empty without lines.
  std::string text() const;
  // True when no line holds anything but white space.
  bool is_blank() const;
};

// Recognises text in `pixels` (BGRA, rows packed; only the first width × height × 4 bytes are
// read, alpha is ignored). Errors: TargetUnavailable "ocr image buffer is empty or too small" when
// a side is below 2 or the buffer too short; Encoder when the engine fails.
vexil_core::Result<OcrLayout, CaptureError> recognize_layout(std::span<const uint8_t> pixels,
                                                             uint32_t width, uint32_t height);

// Finds QR codes and lays out each payload as short lines from the code's position downwards.
// Errors as recognize_layout, with "qr image buffer is empty or too small".
vexil_core::Result<OcrLayout, CaptureError> recognize_qr_layout(std::span<const uint8_t> pixels,
                                                                uint32_t width, uint32_t height);

// The text of recognize_layout's result.
vexil_core::Result<std::string, CaptureError> recognize_text(std::span<const uint8_t> pixels,
                                                             uint32_t width, uint32_t height);

}  // namespace vexil_capture
