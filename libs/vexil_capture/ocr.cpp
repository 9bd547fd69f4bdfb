#include "vexil_capture/ocr.h"

#include "vexil_core/utf8.h"

namespace vexil_capture {

std::string OcrLayout::text() const {
  std::string out;
  for (const OcrLine& line : lines) {
    out += line.text;
    if (&line != &lines.back()) out += line.joiner;
  }
  return out;
}

bool OcrLayout::is_blank() const {
  for (const OcrLine& line : lines) {
    if (!vexil_core::utf8::trim(line.text).empty()) return false;
  }
  return true;
}

vexil_core::Result<std::string, CaptureError> recognize_text(std::span<const uint8_t> pixels,
                                                             uint32_t width, uint32_t height) {
  VEXIL_TRY_ASSIGN(OcrLayout layout, recognize_layout(pixels, width, height));
  return layout.text();
}

}  // namespace vexil_capture
