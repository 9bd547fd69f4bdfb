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
#include <string_view>
#include <vector>

#include "vexil_capture/ocr_openmp.h"
#include "vexil_core/utf8.h"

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

// Tesseract brings every text line to its network's height itself, and how well a line reads
// depends on the size it is given: the Simplified model read a 40 px ideograph as a look-alike,
// a 56 px Chinese word as Latin letters and a 12 px one enlarged twice as Latin letters, while
// the same lines a little smaller or larger read right. A line read with a confidence below
// UNSURE is read again alone at its own size in the input, a little larger and a little smaller
// (a tall one also at SHRUNK_LINE). Which reading to keep is not told by the confidence: a line
// of ideographs misread as Latin letters scores higher than the same line read right. Misreads
// at different sizes differ from each other, while right readings agree: the reading closest to
// all the others (the fewest characters changed) is kept; the first stands against one as close,
// and of two others as close the surer is kept. A reading
// that drops half the line is far from the others and loses. A line's box may take in a frame
// around it, which a line read alone reads as brackets: a line read well is left alone.
constexpr int TALL_LINE = 34;
constexpr int SHRUNK_LINE = 28;
constexpr float UNSURE = 90;
constexpr double AGAIN_SCALES[] = {1.0, 1.25, 0.75};

// The 4-byte pixels of `box` of the prepared image scaled by `scale`: below 1 each target pixel
// is the mean of the source pixels it covers, above 1 the blend of its four nearest.
std::vector<uint8_t> resample(const layout::PreparedImage& image, Region box, double scale,
                              int& width, int& height) {
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  width = std::max(1, int(std::ceil(bw * scale)));
  height = std::max(1, int(std::ceil(bh * scale)));
  std::vector<uint8_t> out(std::size_t(width) * std::size_t(height) * 4);
  const std::size_t stride = std::size_t{image.width} * 4;
  auto at = [&](int x, int y) {
    return image.pixels.data() + std::size_t(y) * stride + std::size_t(x) * 4;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* to = out.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
      if (scale > 1) {
        const double fx = std::clamp((x + 0.5) / scale - 0.5, 0.0, double(bw - 1));
        const double fy = std::clamp((y + 0.5) / scale - 0.5, 0.0, double(bh - 1));
        const int x0 = int(fx), y0 = int(fy);
        const int x1 = std::min(bw - 1, x0 + 1), y1 = std::min(bh - 1, y0 + 1);
        const double ax = fx - x0, ay = fy - y0;
        const uint8_t *a = at(box.left + x0, box.top + y0), *b = at(box.left + x1, box.top + y0);
        const uint8_t *c = at(box.left + x0, box.top + y1), *d = at(box.left + x1, box.top + y1);
        for (int k = 0; k < 4; ++k) {
          const double top = a[k] + (b[k] - a[k]) * ax, bottom = c[k] + (d[k] - c[k]) * ax;
          to[k] = uint8_t(std::lround(top + (bottom - top) * ay));
        }
        continue;
      }
      const int y0 = std::min(box.bottom - 1, box.top + int(y / scale));
      const int y1 = std::min(box.bottom, box.top + int((y + 1) / scale));
      const int x0 = std::min(box.right - 1, box.left + int(x / scale));
      const int x1 = std::min(box.right, box.left + int((x + 1) / scale));
      unsigned sum[4] = {0, 0, 0, 0}, n = 0;
      for (int sy = y0; sy < std::max(y1, y0 + 1); ++sy) {
        for (int sx = x0; sx < std::max(x1, x0 + 1); ++sx) {
          for (int c = 0; c < 4; ++c) sum[c] += at(sx, sy)[c];
          ++n;
        }
      }
      for (int c = 0; c < 4; ++c) to[c] = uint8_t(sum[c] / n);
    }
  }
  return out;
}

// The characters of `text` but its blanks.
std::u32string characters_of(std::string_view text) {
  std::u32string out = vexil_core::utf8::code_points(text);
  std::erase_if(out, vexil_core::utf8::is_white_space);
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

TextEngine::Reading TextEngine::read_line_at(const layout::PreparedImage& image, Region region,
                                             Region line, double scale) {
  // A quarter of the line's height around it, within the region read, keeps the marks above and
  // below its letters without taking in the next line.
  const int pad = (line.bottom - line.top) / 4;
  const Region box{std::max(region.left, line.left - pad), std::max(region.top, line.top - pad),
                   std::min(region.right, line.right + pad),
                   std::min(region.bottom, line.bottom + pad)};
  int width = 0, height = 0;
  const std::vector<uint8_t> pixels = resample(image, box, scale, width, height);
  api_->SetImage(pixels.data(), width, height, 4, width * 4);
  api_->SetSourceResolution(SOURCE_DPI);
  api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  std::unique_ptr<char[]> text(api_->GetUTF8Text());
  if (!text) return {};
  return {trimmed(text.get()), float(api_->MeanTextConf())};
}

TextEngine::Reading TextEngine::read_again(const layout::PreparedImage& image, Region region,
                                           Region line, Reading first) {
  // The prepared image may be an enlargement of the input: its own size comes first.
  const double own = 1.0 / double(std::max(1u, image.factor));
  const int line_height = line.bottom - line.top;
  std::vector<double> scales;
  for (const double s : AGAIN_SCALES) scales.push_back(own * s);
  if (line_height * own > TALL_LINE) scales.push_back(double(SHRUNK_LINE) / line_height);
  std::vector<Reading> readings{std::move(first)};
  for (const double scale : scales) {
    Reading again = read_line_at(image, region, line, scale);
    if (!again.text.empty()) readings.push_back(std::move(again));
  }
  std::vector<std::u32string> characters;
  for (const Reading& r : readings) characters.push_back(characters_of(r.text));
  std::size_t best = 0, best_distance = SIZE_MAX;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    std::size_t distance = 0;
    for (std::size_t j = 0; j < readings.size(); ++j)
      if (j != i) distance += vexil_core::utf8::edit_distance(characters[i], characters[j]);
    // The first reading stands against one as close; of two others the surer is kept.
    if (distance < best_distance || (distance == best_distance && best != 0 &&
                                     readings[i].confidence > readings[best].confidence)) {
      best = i;
      best_distance = distance;
    }
  }
  return std::move(readings[best]);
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
        if (confidence < UNSURE) {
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
    Reading first{out[line.index].text, line.confidence};
    out[line.index].text = read_again(image, region, line.box, std::move(first)).text;
  }
  api_->Clear();
  if (status != 0) return Err{std::string("Tesseract could not recognise the image")};
  return out;
}

}  // namespace vexil_capture::ocr_engine
