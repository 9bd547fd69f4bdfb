// One Tesseract engine of a language set over a prepared image: the text lines of the whole page
// or of one region read as a block, and the page layout of a region without recognition. The
// store that keeps engines between recognitions is ocr_store.h.
#pragma once

#include <tesseract/publictypes.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_capture/ocr_bands.h"
#include "vexil_capture/ocr_layout.h"
#include "vexil_core/result.h"

namespace tesseract {
class TessBaseAPI;
}

namespace vexil_capture::ocr_engine {

// The fixed languages first; English alone stands in for automatic detection. Chinese is read
// in one script: with both loaded, Traditional glyphs win over Simplified word by word.
// Arrays, so each set is one object at one address in every file; a pointer constant would point
// at each file's own copy of the literal wherever the compiler does not merge them (it does not
// under AddressSanitizer), and sets compared by pointer would differ from themselves. Compare
// them by text all the same.
inline constexpr char SIMPLIFIED_LANGUAGES[] = "chi_sim+eng";
inline constexpr char TRADITIONAL_LANGUAGES[] = "chi_tra+eng";
inline constexpr char FALLBACK_LANGUAGES[] = "eng";

enum class ChineseScript : uint8_t { Simplified, Traditional };

// The script a language tag ("zh-TW", "zh_HK.UTF-8", "zh-Hant-CN", "en-US") reads Chinese in:
// Traditional for Taiwan, Hong Kong, Macau and an explicit Hant; Simplified otherwise.
ChineseScript script_for_language(std::string_view tag);
// The script recognitions read Chinese in from now on (process-wide; Simplified at start).
void set_reading_script(ChineseScript script);
ChineseScript reading_script();
// The fixed languages of `script`; the same pointer for the same script.
const char* fixed_languages(ChineseScript script);

// A rectangle of the prepared image in pixels, right and bottom exclusive.
using Region = ocr_bands::Box;

// The text of an engine that could not load `languages`.
std::string load_error(const char* languages);

class TextEngine {
 public:
  explicit TextEngine(const char* languages);
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  bool loaded() const { return api_ != nullptr; }
  const std::string& error() const { return error_; }

  // The text lines Tesseract finds in the whole prepared image, with full layout analysis:
  // screenshots hold columns, sidebars and scattered labels.
  vexil_core::Result<std::vector<ocr_layout::Observation>, std::string> recognize(
      const ocr_layout::PreparedImage& image);

  // The text lines of one region of the prepared image, read as one block of text.
  vexil_core::Result<std::vector<ocr_layout::Observation>, std::string> recognize_block(
      const ocr_layout::PreparedImage& image, Region region);

  // Page layout of one region without recognition: the text lines in Tesseract's reading order,
  // in pixels of the prepared image, each with the index of the block it belongs to.
  vexil_core::Result<std::vector<ocr_bands::Line>, std::string> analyse(
      const ocr_layout::PreparedImage& image, Region region);

 private:
  void set_region(const ocr_layout::PreparedImage& image, Region region,
                  tesseract::PageSegMode mode);

  struct Reading {
    std::string text;  // empty when none was found
    float confidence = 0;
  };
  // One line of `region` read alone from a copy scaled by `scale`.
  Reading read_line_at(const ocr_layout::PreparedImage& image, Region region, Region line,
                       double scale);
  // The surest of `first` and the line read again at other sizes (see ocr_engine.cpp).
  Reading read_again(const ocr_layout::PreparedImage& image, Region region, Region line,
                     Reading first);

  vexil_core::Result<std::vector<ocr_layout::Observation>, std::string> recognize_region(
      const ocr_layout::PreparedImage& image, Region region, tesseract::PageSegMode mode);

  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::string error_;
};

}  // namespace vexil_capture::ocr_engine
