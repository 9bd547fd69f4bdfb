// The recognition engines behind recognize_layout and recognize_qr_layout: Tesseract for text
// (one instance per language set and thread, created on the thread's first use and kept), ZXing
// for QR codes.
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

// ZXing 1.4 gives the text as UTF-8 only with ZX_USE_UTF8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_layout.h"
#include "vexil_core/utf8.h"

namespace vexil_capture {
namespace {

namespace layout = ocr_layout;
using vexil_core::Err;
using vexil_core::Result;

// The fixed languages first; English alone stands in for automatic detection.
constexpr const char* FIXED_LANGUAGES = "chi_sim+chi_tra+eng";
constexpr const char* FALLBACK_LANGUAGES = "eng";

// The resolution Tesseract is told for one pixel of the input image. Its page layout removes thin
// strokes longer than a quarter inch as ruling lines: at a screen's 96 dpi that is 24 px, so the
// strokes of ideographs from about 30 px were taken away ("截图工具" at 32 px came back as "具").
// At 240 dpi ideographs up to about 70 px keep their strokes; at 300 dpi isolated labels of 15 px
// begin to be dropped as noise.
constexpr int SOURCE_DPI = 240;

// Tesseract runs parts of its networks in OpenMP teams of a fixed size. On a busy machine the
// team's threads wait for each other's time slices and a recognition takes several times longer
// (34 s instead of 11 s for a full screen on two contended processors). Dynamic teams let the
// OpenMP runtime shrink them to the idle processors. The setting belongs to the calling thread; it
// is looked up at run time so that a Tesseract built without OpenMP needs nothing.
void let_openmp_follow_the_load() {
  using SetDynamic = void (*)(int);
  if (auto set = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"))) set(1);
}

class TextEngine {
 public:
  explicit TextEngine(const char* languages) : api_(std::make_unique<tesseract::TessBaseAPI>()) {
    let_openmp_follow_the_load();
    if (api_->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
      error_ = std::string("cannot load the Tesseract language data ") + languages;
      api_.reset();
      return;
    }
    // Full layout analysis: screenshots hold columns, sidebars and scattered labels.
    api_->SetPageSegMode(tesseract::PSM_AUTO);
  }
  ~TextEngine() {
    if (api_) api_->End();
  }

  // The text lines Tesseract finds in the prepared image.
  Result<std::vector<layout::Observation>, std::string> recognize(
      const layout::PreparedImage& image) {
    if (!api_) return Err{error_};
    // Tesseract reads 4-byte pixels as R, G, B, A; the colour order hardly matters for text but
    // is kept right.
    std::vector<uint8_t> rgba(image.bgra.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = image.bgra[i + 2];
      rgba[i + 1] = image.bgra[i + 1];
      rgba[i + 2] = image.bgra[i];
      rgba[i + 3] = 255;
    }
    api_->SetImage(rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height), 4,
                   static_cast<int>(image.width * 4));
    api_->SetSourceResolution(static_cast<int>(SOURCE_DPI * image.factor));
    const int status = api_->Recognize(nullptr);
    std::vector<layout::Observation> out;
    if (status == 0) {
      std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
      if (it) {
        do {
          std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
          int left = 0, top = 0, right = 0, bottom = 0;
          if (!text || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
            continue;
          }
          std::string line(text.get());
          while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
          out.push_back({std::move(line), layout::norm_box(image, left, top, right, bottom)});
        } while (it->Next(tesseract::RIL_TEXTLINE));
      }
    }
    api_->Clear();
    if (status != 0) return Err{std::string("Tesseract could not recognise the image")};
    return out;
  }

 private:
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::string error_;
};

TextEngine& fixed_engine() {
  thread_local TextEngine engine(FIXED_LANGUAGES);
  return engine;
}

TextEngine& fallback_engine() {
  thread_local TextEngine engine(FALLBACK_LANGUAGES);
  return engine;
}

CaptureError ocr_failed(const std::string& why) {
  return CaptureError::encoder("OCR failed: " + why);
}
CaptureError qr_failed(const std::string& why) {
  return CaptureError::encoder("QR failed: " + why);
}

Result<OcrLayout, CaptureError> text_layout(std::span<const uint8_t> pixels, uint32_t width,
                                            uint32_t height) {
  const layout::PreparedImage image = layout::prepare(pixels, width, height);
  // Pass A with the fixed languages; pass B when A fails or finds nothing. A's error is dropped
  // when B runs; B's error counts only when A failed.
  auto a = fixed_engine().recognize(image);
  std::vector<layout::Observation> found;
  if (!a.ok()) {
    auto b = fallback_engine().recognize(image);
    if (!b.ok()) return Err{ocr_failed(b.error())};
    found = std::move(b).value();
  } else {
    found = std::move(a).value();
    std::erase_if(
        found, [](const layout::Observation& o) { return vexil_core::utf8::trim(o.text).empty(); });
    if (found.empty()) {
      auto b = fallback_engine().recognize(image);
      if (b.ok()) found = std::move(b).value();
    }
  }
  return layout::text_lines(image, std::move(found));
}

Result<OcrLayout, CaptureError> qr_layout(std::span<const uint8_t> pixels, uint32_t width,
                                          uint32_t height) {
  const layout::PreparedImage image = layout::prepare(pixels, width, height);
  const ZXing::ImageView view(image.bgra.data(), static_cast<int>(image.width),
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

Result<OcrLayout, CaptureError> recognize_layout(std::span<const uint8_t> pixels, uint32_t width,
                                                 uint32_t height) {
  if (layout::too_small(pixels, width, height)) {
    return Err{CaptureError::target_unavailable("ocr image buffer is empty or too small")};
  }
  try {
    return text_layout(pixels, width, height);
  } catch (const std::exception& e) {
    return Err{ocr_failed(e.what())};
  }
}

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
