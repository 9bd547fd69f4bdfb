// The Tesseract engine of one language set: loaded with the LSTM recogniser only, told the
// resolution of a screen pixel, and run over a region of a prepared image for its text lines or
// its page layout.
#include "vexil_capture/ocr_engine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/ocr_openmp.h"

namespace vexil_capture::ocr_engine {

namespace layout = ocr_layout;
using vexil_core::Err;
using vexil_core::Result;

namespace {

std::atomic<ChineseScript> current_script{ChineseScript::Simplified};

}  // namespace

ChineseScript script_for_language(std::string_view tag) {
  std::string lower;
  for (char c : tag.substr(0, tag.find_first_of(".@"))) {
    lower.push_back(c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c))));
  }
  if (lower != "zh" && !lower.starts_with("zh-")) return ChineseScript::Simplified;
  if (lower.find("-hant") != std::string::npos) return ChineseScript::Traditional;
  if (lower.find("-hans") != std::string::npos) return ChineseScript::Simplified;
  for (const char* region : {"-tw", "-hk", "-mo"})
    if (lower.ends_with(region) || lower.find(std::string(region) + "-") != std::string::npos)
      return ChineseScript::Traditional;
  return ChineseScript::Simplified;
}

void set_reading_script(ChineseScript script) {
  current_script.store(script, std::memory_order_relaxed);
}

ChineseScript reading_script() { return current_script.load(std::memory_order_relaxed); }

const char* fixed_languages(ChineseScript script) {
  return script == ChineseScript::Traditional ? TRADITIONAL_LANGUAGES : SIMPLIFIED_LANGUAGES;
}

namespace {

// The resolution Tesseract is told for one pixel of the input image. Its page layout removes thin
// strokes longer than a quarter inch as ruling lines: at a screen's 96 dpi that is 24 px, so the
// strokes of ideographs from about 30 px were taken away (a four-character Chinese word at 32 px
// came back as its last character alone).
// At 240 dpi ideographs up to about 70 px keep their strokes; at 300 dpi isolated labels of 15 px
// begin to be dropped as noise.
constexpr int SOURCE_DPI = 240;

// Tesseract brings every text line to its network's height itself, and a tall line loses strokes
// on the way: the Simplified model read a 40 px ideograph as a look-alike and a 56 px Chinese word
// as Latin letters (both with a confidence below 75, where lines read right score about 90),
// while the same lines shrunk beforehand by averaging read right. A line taller than TALL_LINE
// pixels read with a confidence below UNSURE is read again from a copy averaged down to
// SHRUNK_LINE, and the surer reading is kept. A line's box may take in a frame around it, which
// the shrunk copy reads as brackets: a line read well is left alone.
constexpr int TALL_LINE = 34;
constexpr int SHRUNK_LINE = 28;
constexpr float UNSURE = 85;

// The 4-byte pixels of `box` of the prepared image shrunk by `scale` (below 1), each target pixel
// the mean of the source pixels it covers.
std::vector<uint8_t> shrink(const layout::PreparedImage& image, Region box, double scale,
                            int& width, int& height) {
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  width = std::max(1, int(std::ceil(bw * scale)));
  height = std::max(1, int(std::ceil(bh * scale)));
  std::vector<uint8_t> out(std::size_t(width) * std::size_t(height) * 4);
  const std::size_t stride = std::size_t{image.width} * 4;
  for (int y = 0; y < height; ++y) {
    const int y0 = std::min(box.bottom - 1, box.top + int(y / scale));
    const int y1 = std::min(box.bottom, box.top + int((y + 1) / scale));
    for (int x = 0; x < width; ++x) {
      const int x0 = std::min(box.right - 1, box.left + int(x / scale));
      const int x1 = std::min(box.right, box.left + int((x + 1) / scale));
      unsigned sum[4] = {0, 0, 0, 0}, n = 0;
      for (int sy = y0; sy < std::max(y1, y0 + 1); ++sy) {
        for (int sx = x0; sx < std::max(x1, x0 + 1); ++sx) {
          const uint8_t* px = image.pixels.data() + std::size_t(sy) * stride + std::size_t(sx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += px[c];
          ++n;
        }
      }
      uint8_t* to = out.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
      for (int c = 0; c < 4; ++c) to[c] = uint8_t(sum[c] / n);
    }
  }
  return out;
}

std::string trimmed(const char* text) {
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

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

TextEngine::Reading TextEngine::read_shrunk_line(const layout::PreparedImage& image, Region region,
                                                 Region line) {
  // A quarter of the line's height around it, within the region read, keeps the marks above and
  // below its letters without taking in the next line.
  const int pad = (line.bottom - line.top) / 4;
  const Region box{std::max(region.left, line.left - pad), std::max(region.top, line.top - pad),
                   std::min(region.right, line.right + pad),
                   std::min(region.bottom, line.bottom + pad)};
  const double scale = double(SHRUNK_LINE) / double(line.bottom - line.top);
  int width = 0, height = 0;
  const std::vector<uint8_t> small = shrink(image, box, scale, width, height);
  api_->SetImage(small.data(), width, height, 4, width * 4);
  api_->SetSourceResolution(SOURCE_DPI);
  api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  std::unique_ptr<char[]> text(api_->GetUTF8Text());
  if (!text) return {};
  return {trimmed(text.get()), float(api_->MeanTextConf())};
}

Result<std::vector<layout::Observation>, std::string> TextEngine::recognize_region(
    const layout::PreparedImage& image, Region region, tesseract::PageSegMode mode) {
  if (!api_) return Err{error_};
  set_region(image, region, mode);
  const int status = api_->Recognize(nullptr);
  std::vector<layout::Observation> out;
  struct Unsure {
    std::size_t index;  // into `out`
    Region box;
    float confidence;
  };
  std::vector<Unsure> unsure;
  if (status == 0) {
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (it) {
      do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
          continue;
        }
        const float confidence = it->Confidence(tesseract::RIL_TEXTLINE);
        if (bottom - top > TALL_LINE && confidence < UNSURE) {
          unsure.push_back(
              {out.size(),
               {left + region.left, top + region.top, right + region.left, bottom + region.top},
               confidence});
        }
        out.push_back(
            {trimmed(text.get()), layout::norm_box(image, left + region.left, top + region.top,
                                                   right + region.left, bottom + region.top)});
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
  }
  for (const Unsure& line : unsure) {
    Reading again = read_shrunk_line(image, region, line.box);
    if (!again.text.empty() && again.confidence > line.confidence)
      out[line.index].text = std::move(again.text);
  }
  api_->Clear();
  if (status != 0) return Err{std::string("Tesseract could not recognise the image")};
  return out;
}

}  // namespace vexil_capture::ocr_engine
