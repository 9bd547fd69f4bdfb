// The Tesseract engine of one language set: loaded with the LSTM recogniser only, told the
// resolution of a screen pixel, and run over a region of a prepared image for its text lines or
// its page layout.
#include "vexil_capture/ocr_engine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/ocr_openmp.h"

namespace vexil_capture::ocr_engine {

namespace layout = ocr_layout;
using vexil_core::Err;
using vexil_core::Result;

namespace {

// The resolution Tesseract is told for one pixel of the input image. Its page layout removes thin
// strokes longer than a quarter inch as ruling lines: at a screen's 96 dpi that is 24 px, so the
// strokes of ideographs from about 30 px were taken away (a four-character Chinese word at 32 px
// came back as its last character alone).
// At 240 dpi ideographs up to about 70 px keep their strokes; at 300 dpi isolated labels of 15 px
// begin to be dropped as noise.
constexpr int SOURCE_DPI = 240;

}  // namespace

std::string load_error(const char* languages) {
  return std::string("cannot load the Tesseract language data ") + languages;
}

TextEngine::TextEngine(const char* languages) : api_(std::make_unique<tesseract::TessBaseAPI>()) {
  ocr_openmp::follow_the_load();
  // The LSTM recogniser uses neither the older engine's adaptive classifier nor a document
  // dictionary, so nothing of one image carries into the next through them; the reset that
  // used to run before every region only rebuilt the classifier's tables for every character of
  // all three languages. Both stay off.
  std::vector<std::string> names{"classify_enable_adaptive_matcher", "tessedit_enable_doc_dict"};
  std::vector<std::string> values{"0", "0"};
  if (api_->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                 false) != 0) {
    error_ = load_error(languages);
    api_.reset();
  }
}

TextEngine::~TextEngine() {
  if (api_) api_->End();
}

Result<std::vector<layout::Observation>, std::string> TextEngine::recognize(
    const layout::PreparedImage& image) {
  return recognize_region(image, {0, 0, int(image.width), int(image.height)}, tesseract::PSM_AUTO);
}

Result<std::vector<layout::Observation>, std::string> TextEngine::recognize_block(
    const layout::PreparedImage& image, Region region) {
  return recognize_region(image, region, tesseract::PSM_SINGLE_BLOCK);
}

Result<std::vector<ocr_bands::Line>, std::string> TextEngine::analyse(
    const layout::PreparedImage& image, Region region) {
  if (!api_) return Err{error_};
  set_region(image, region, tesseract::PSM_AUTO);
  std::vector<ocr_bands::Line> lines;
  std::unique_ptr<tesseract::PageIterator> it(api_->AnalyseLayout());
  int block = -1;
  if (it) {
    do {
      if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
      if (!PTIsTextType(it->BlockType())) continue;
      Region r;
      if (it->BoundingBox(tesseract::RIL_TEXTLINE, &r.left, &r.top, &r.right, &r.bottom)) {
        lines.push_back({{r.left + region.left, r.top + region.top, r.right + region.left,
                          r.bottom + region.top},
                         block});
      }
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  api_->Clear();
  return lines;
}

void TextEngine::set_region(const layout::PreparedImage& image, Region region,
                            tesseract::PageSegMode mode) {
  // Tesseract reads 4-byte pixels as R, G, B, A: images are prepared in that order.
  const std::size_t stride = std::size_t{image.width} * 4;
  // Only the region's rows and columns are handed over (Tesseract copies what it is given).
  api_->SetImage(
      image.pixels.data() + std::size_t(region.top) * stride + std::size_t(region.left) * 4,
      region.right - region.left, region.bottom - region.top, 4, int(stride));
  api_->SetSourceResolution(static_cast<int>(SOURCE_DPI * image.factor));
  api_->SetPageSegMode(mode);
}

Result<std::vector<layout::Observation>, std::string> TextEngine::recognize_region(
    const layout::PreparedImage& image, Region region, tesseract::PageSegMode mode) {
  if (!api_) return Err{error_};
  set_region(image, region, mode);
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
        out.push_back(
            {std::move(line), layout::norm_box(image, left + region.left, top + region.top,
                                               right + region.left, bottom + region.top)});
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
  }
  api_->Clear();
  if (status != 0) return Err{std::string("Tesseract could not recognise the image")};
  return out;
}

}  // namespace vexil_capture::ocr_engine
