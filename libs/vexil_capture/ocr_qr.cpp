// QR codes through ZXing, behind recognize_qr_layout: every code of the image with its payload,
// laid out as lines.
#include <algorithm>
#include <climits>
#include <exception>
#include <span>
#include <string>
#include <vector>

// ZXing 1.4 gives the text as UTF-8 only with ZX_USE_UTF8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_layout.h"

namespace vexil_capture {
namespace {

namespace layout = ocr_layout;
using vexil_core::Err;
using vexil_core::Result;

CaptureError qr_failed(const std::string& why) {
  return CaptureError::encoder("QR failed: " + why);
}

Result<OcrLayout, CaptureError> qr_layout(std::span<const uint8_t> pixels, uint32_t width,
                                          uint32_t height) {
  const layout::PreparedImage image = layout::prepare(pixels, width, height);
  const ZXing::ImageView view(image.pixels.data(), static_cast<int>(image.width),
                              static_cast<int>(image.height), ZXing::ImageFormat::BGRX,
                              static_cast<int>(image.width * 4));
  const ZXing::DecodeHints hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode);
  std::vector<layout::Observation> found;
  for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
    if (!r.isValid()) continue;
    const auto& pos = r.position();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const ZXing::PointI& p :
         {pos.topLeft(), pos.topRight(), pos.bottomRight(), pos.bottomLeft()}) {
      left = std::min(left, p.x);
      top = std::min(top, p.y);
      right = std::max(right, p.x + 1);
      bottom = std::max(bottom, p.y + 1);
    }
    found.push_back({r.text(), layout::norm_box(image, left, top, right, bottom)});
  }
  return layout::qr_lines(image, std::move(found));
}

}  // namespace

Result<OcrLayout, CaptureError> recognize_qr_layout(std::span<const uint8_t> pixels, uint32_t width,
                                                    uint32_t height) {
  if (layout::too_small(pixels, width, height)) {
    return Err{CaptureError::target_unavailable("qr image buffer is empty or too small")};
  }
  try {
    return qr_layout(pixels, width, height);
  } catch (const std::exception& e) {
    return Err{qr_failed(e.what())};
  }
}

}  // namespace vexil_capture
