// Recognition with the real engines (Tesseract with the Debian language data, ZXing) on images
// drawn by the test.
#include "vexil_capture/ocr_engine.h"

#include <gtest/gtest.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_parallel.h"
#include "vexil_capture/testing/test_image.h"
#include "vexil_core/utf8.h"

namespace vexil_capture {
namespace {

using testing::Canvas;
using testing::draw_text;

constexpr std::array<uint8_t, 4> WHITE = {255, 255, 255, 255};

TEST(RecognizeLayout, ReadsALineOfTextWithItsRectangle) {
  Canvas c = Canvas::filled(600, 100, WHITE);
  const int end = draw_text(c, "Hello World 2026", 20, 62, 32);
  auto layout = recognize_layout(c.bgra, c.width, c.height);
  ASSERT_TRUE(layout.ok()) << layout.error().message();
  ASSERT_EQ(layout->lines.size(), 1u);
  const OcrLine& l = layout->lines[0];
  EXPECT_EQ(l.text, "Hello World 2026");
  // The rectangle is in pixels of the 600 × 100 input: around the drawn glyphs (cap height
  // about 23 px above the baseline at 62), not in the padded image.
  EXPECT_NEAR(l.x, 20, 6);
  EXPECT_NEAR(l.x + l.width, end, 8);
  EXPECT_NEAR(l.y, 62 - 23, 6);
  EXPECT_NEAR(l.y + l.height, 62, 6);

  auto text = recognize_text(c.bgra, c.width, c.height);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "Hello World 2026");
}

// The fixed-language pass reads Chinese: only it knows these characters (the fallback pass is
// English alone), so the text coming back proves that pass read it, in the script drawn.
TEST(RecognizeLayout, ReadsChineseWithItsRectangle) {
  for (int px : {24, 32, 40, 56}) {
    SCOPED_TRACE(px);
    Canvas c = Canvas::filled(700, 100, WHITE);
    const int end = draw_text(c, "截图工具 2026", 20, 70, px, {0, 0, 0, 255},
                              testing::TestFont::WenQuanYiZenHei);
    auto layout = recognize_layout(c.bgra, c.width, c.height);
    ASSERT_TRUE(layout.ok()) << layout.error().message();
    ASSERT_EQ(layout->lines.size(), 1u);
    const OcrLine& l = layout->lines[0];
    EXPECT_EQ(l.text, "截图工具 2026");
    // Zen Hei's ideographs rise about 0.85 em above the baseline and reach 0.1 em below it.
    EXPECT_NEAR(l.x, 20, 6);
    EXPECT_NEAR(l.x + l.width, end, 8);
    EXPECT_NEAR(l.y, 70 - 0.85 * px, 6);
    EXPECT_NEAR(l.y + l.height, 70 + 0.1 * px, 6);
  }
}

// Chinese drawn in the reading script comes back in it, on both paths and at sizes the engine
// shrinks itself: a Simplified line never comes back with Traditional glyphs mixed in, nor the
// other way round (the script the other way round is the tables below).
TEST(RecognizeLayout, ChineseComesBackInTheReadingScript) {
  struct Case {
    ocr_engine::ChineseScript script;
    const char* drawn;
  };
  const Case cases[] = {
      {ocr_engine::ChineseScript::Simplified, "识别中文文字"},
      {ocr_engine::ChineseScript::Traditional, "識別中文文字"},
  };
  const auto before = ocr_engine::reading_script();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    ocr_engine::set_reading_script(c.script);
    for (int px : {24, 40, 56}) {
      Canvas image = Canvas::filled(520, 100, WHITE);
      draw_text(image, c.drawn, 20, 70, px, {0, 0, 0, 255}, testing::TestFont::WenQuanYiZenHei);
      for (const auto path : {ocr_parallel::Path::Single, ocr_parallel::Path::Parallel}) {
        auto layout =
            ocr_parallel::recognize_layout_with(image.bgra, image.width, image.height, {path, {}});
        ASSERT_TRUE(layout.ok()) << layout.error().message();
        EXPECT_EQ(layout->text(), c.drawn) << px << " px, path " << int(path);
      }
    }
  }
  ocr_engine::set_reading_script(before);
}

// Edits (characters put in, left out or changed) from `read` to `truth`.
std::size_t edits(std::string_view read, std::string_view truth) {
  return vexil_core::utf8::edit_distance(vexil_core::utf8::code_points(read),
                                         vexil_core::utf8::code_points(truth));
}

// The characters of `text` but its blanks.
std::string characters_only(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
  return text;
}

// One plain reading of the canvas, as the tesseract command reads a screenshot: the page as it
// is, with full layout analysis.
std::string plain_reading(const Canvas& c, const char* languages) {
  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) return {};
  std::vector<uint8_t> rgba = c.bgra;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  api.SetImage(rgba.data(), int(c.width), int(c.height), 4, int(c.width) * 4);
  api.SetSourceResolution(70);
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  std::string out = text ? text.get() : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  api.End();
  return out;
}

// A line of text from small to tall, in English, both Chinese scripts and mixed, reads as drawn,
// never worse than one plain reading of the same pixels, with its box at the line's own height.
TEST(RecognizeLayout, LinesFromSmallToTallReadAsDrawn) {
  using ocr_engine::ChineseScript;
  struct Case {
    const char* line;
    testing::TestFont font;
    ChineseScript script;
  };
  const Case cases[] = {
      {"Screenshot tools read text", testing::TestFont::DejaVuSans, ChineseScript::Simplified},
      {"识别中文文字和截图工具", testing::TestFont::WenQuanYiZenHei, ChineseScript::Simplified},
      {"識別中文文字和截圖工具", testing::TestFont::WenQuanYiZenHei, ChineseScript::Traditional},
      {"点击 Save 保存截图", testing::TestFont::WenQuanYiZenHei, ChineseScript::Simplified},
  };
  const auto before = ocr_engine::reading_script();
  for (const Case& c : cases) {
    ocr_engine::set_reading_script(c.script);
    for (int px : {11, 12, 20, 28, 40, 56, 72}) {
      SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(px) + " px");
      const auto chars = uint32_t(vexil_core::utf8::decode(c.line).size());
      Canvas image = Canvas::filled(chars * uint32_t(px) + 80, uint32_t(px) * 2 + 40, WHITE);
      const int baseline = 20 + px * 5 / 4;
      draw_text(image, c.line, 30, baseline, px, {0, 0, 0, 255}, c.font);
      auto layout = recognize_layout(image.bgra, image.width, image.height);
      ASSERT_TRUE(layout.ok()) << layout.error().message();
      const std::string plain = plain_reading(image, ocr_engine::fixed_languages(c.script));
      // At 12 px in a mixed line the dense ideograph 截 is read as its look-alike 蕉 at every
      // size a line is read again at (only a reading of the bare page gets it right): one
      // character may be off there.
      if (px <= 12 && c.font == testing::TestFont::WenQuanYiZenHei) {
        EXPECT_LE(edits(layout->text(), c.line), 1u) << "plain reading: " << plain;
      } else {
        EXPECT_EQ(layout->text(), c.line) << "plain reading: " << plain;
        EXPECT_LE(edits(layout->text(), c.line), edits(plain, c.line)) << plain;
      }
      ASSERT_EQ(layout->lines.size(), 1u);
      EXPECT_LE(layout->lines[0].height, px * 1.3);
      EXPECT_GE(layout->lines[0].height, px * 0.6);
    }
  }
  ocr_engine::set_reading_script(before);
}

// The reading script each combination of interface language (English leaves it to the system's)
// and system language gives, as the text window sets it.
struct LanguageCase {
  const char* interface_language;  // empty: English, the system language decides
  const char* system_language;
};
constexpr LanguageCase LANGUAGE_CASES[] = {
    {"", "zh_CN.UTF-8"}, {"", "zh_TW.UTF-8"}, {"zh-CN", "zh_CN.UTF-8"}, {"zh-CN", "zh_TW.UTF-8"}};

ocr_engine::ChineseScript script_of(const LanguageCase& c) {
  return ocr_engine::script_for_language(*c.interface_language ? c.interface_language
                                                               : c.system_language);
}

// Characters of `read` found in `other_script` (the same words in the other script) but not in
// `truth`: glyphs of the script that is not on the screen.
std::size_t other_script_characters(std::string_view read, std::string_view truth,
                                    std::string_view other_script) {
  const std::u32string own = vexil_core::utf8::code_points(truth);
  const std::u32string other = vexil_core::utf8::code_points(other_script);
  std::size_t n = 0;
  for (const char32_t c : vexil_core::utf8::code_points(read)) {
    if (other.find(c) != std::u32string::npos && own.find(c) == std::u32string::npos) ++n;
  }
  return n;
}

// One picture of a script-reading case: its text as drawn and the same words in the other script.
struct ScriptPicture {
  Canvas canvas;
  std::string truth;
  std::string other_script;
  bool plain_lines;  // one line of one size: read with no wrong character
};

// Reads `picture` under every combination of interface and system language: never more wrong
// characters than one plain reading with the languages that combination reads Chinese in, none
// for a plain line, and no glyph of the other script.
void expect_read_in_its_script(const ScriptPicture& picture) {
  const auto before = ocr_engine::reading_script();
  std::map<const char*, std::string> plain_by_languages;
  for (const LanguageCase& language : LANGUAGE_CASES) {
    SCOPED_TRACE(std::string("interface '") + language.interface_language + "', system " +
                 language.system_language);
    ocr_engine::set_reading_script(script_of(language));
    auto layout =
        recognize_layout(picture.canvas.bgra, picture.canvas.width, picture.canvas.height);
    ASSERT_TRUE(layout.ok()) << layout.error().message();
    std::string read = layout->text();
    std::erase(read, '\n');
    const char* languages = ocr_engine::fixed_languages(ocr_engine::reading_script());
    if (!plain_by_languages.contains(languages))
      plain_by_languages[languages] = plain_reading(picture.canvas, languages);
    const std::string& plain = plain_by_languages[languages];
    const std::size_t wrong = edits(characters_only(read), characters_only(picture.truth));
    EXPECT_LE(wrong, edits(characters_only(plain), characters_only(picture.truth)))
        << "read: " << read << "\nplain reading: " << plain;
    if (picture.plain_lines) {
      EXPECT_EQ(wrong, 0u) << "read: " << read;
    }
    EXPECT_EQ(other_script_characters(read, picture.truth, picture.other_script), 0u)
        << "read: " << read;
  }
  ocr_engine::set_reading_script(before);
}

ScriptPicture line_picture(const char* line, const char* other_script, int px) {
  const auto chars = uint32_t(vexil_core::utf8::decode(line).size());
  ScriptPicture p{Canvas::filled(chars * uint32_t(px) + 80, uint32_t(px) * 2 + 40, WHITE), line,
                  other_script, true};
  draw_text(p.canvas, line, 30, 20 + px * 5 / 4, px, {0, 0, 0, 255},
            testing::TestFont::WenQuanYiZenHei);
  return p;
}

constexpr const char* SIMPLIFIED_LINE = "请点击截图按钮保存文字";
constexpr const char* TRADITIONAL_LINE = "請點擊截圖按鈕儲存文字";
constexpr int SCRIPT_LINE_SIZES[] = {12, 28, 56, 72, 96, 120};

TEST(RecognizeLayout, SimplifiedLinesComeBackSimplified) {
  for (const int px : SCRIPT_LINE_SIZES) {
    SCOPED_TRACE(std::to_string(px) + " px");
    expect_read_in_its_script(line_picture(SIMPLIFIED_LINE, TRADITIONAL_LINE, px));
  }
}

TEST(RecognizeLayout, TraditionalLinesComeBackTraditional) {
  for (const int px : SCRIPT_LINE_SIZES) {
    SCOPED_TRACE(std::to_string(px) + " px");
    expect_read_in_its_script(line_picture(TRADITIONAL_LINE, SIMPLIFIED_LINE, px));
  }
}

// A bold 56 px heading over lines of 14 px body text, all Traditional.
TEST(RecognizeLayout, ATraditionalHeadingOverBodyTextComesBackTraditional) {
  const char* heading = "截圖工具說明";
  const char* body[] = {"請點擊截圖按鈕儲存文字", "選擇區域後按下複製鍵", "識別結果會顯示在視窗裡"};
  ScriptPicture p{Canvas::filled(520, 190, WHITE), "",
                  "截图工具说明请点击截图按钮储存文字"
                  "选择区域后按下复制键识别结果会显示在视窗里",
                  false};
  // Bold: the strokes drawn three times, a pixel apart.
  for (int dx = 0; dx < 3; ++dx)
    draw_text(p.canvas, heading, 20 + dx, 70, 56, {0, 0, 0, 255},
              testing::TestFont::WenQuanYiZenHei);
  p.truth = heading;
  for (int i = 0; i < 3; ++i) {
    draw_text(p.canvas, body[i], 22, 112 + 24 * i, 14, {40, 40, 40, 255},
              testing::TestFont::WenQuanYiZenHei);
    p.truth += body[i];
  }
  expect_read_in_its_script(p);
}

TEST(ReadingScript, FollowsTheLanguageTag) {
  using ocr_engine::ChineseScript;
  const std::pair<const char*, ChineseScript> cases[] = {
      {"zh-CN", ChineseScript::Simplified},
      {"zh_CN.UTF-8", ChineseScript::Simplified},
      {"zh", ChineseScript::Simplified},
      {"zh-SG", ChineseScript::Simplified},
      {"zh-Hans-HK", ChineseScript::Simplified},
      {"zh-TW", ChineseScript::Traditional},
      {"zh_TW.UTF-8", ChineseScript::Traditional},
      {"zh-hk", ChineseScript::Traditional},
      {"zh_MO@euro", ChineseScript::Traditional},
      {"zh-Hant", ChineseScript::Traditional},
      {"zh-Hant-CN", ChineseScript::Traditional},
      {"en-US", ChineseScript::Simplified},
      {"", ChineseScript::Simplified},
      {"zhx-TW", ChineseScript::Simplified},
  };
  for (const auto& [tag, script] : cases)
    EXPECT_EQ(ocr_engine::script_for_language(tag), script) << tag;
}

// The language sets handed from file to file are the very ones named here: under
// AddressSanitizer each file held its own copy of a literal, and the Simplified set the engine
// gave out did not equal the one the recognition compared it with, so Chinese was never read
// with the other script's model.
TEST(ReadingScript, ItsLanguagesAreOneSetInEveryFile) {
  using ocr_engine::ChineseScript;
  EXPECT_EQ(static_cast<const void*>(ocr_engine::fixed_languages(ChineseScript::Simplified)),
            static_cast<const void*>(ocr_engine::SIMPLIFIED_LANGUAGES));
  EXPECT_EQ(static_cast<const void*>(ocr_engine::fixed_languages(ChineseScript::Traditional)),
            static_cast<const void*>(ocr_engine::TRADITIONAL_LANGUAGES));
}

TEST(RecognizeLayout, LinesComeTopFirst) {
  Canvas c = Canvas::filled(640, 200, WHITE);
  // Drawn bottom line first, and the bottom line further left, so neither drawing order nor x
  // decides the order.
  draw_text(c, "Second line below", 20, 150, 28);
  draw_text(c, "First line above", 200, 60, 28);
  auto layout = recognize_layout(c.bgra, c.width, c.height);
  ASSERT_TRUE(layout.ok()) << layout.error().message();
  ASSERT_EQ(layout->lines.size(), 2u);
  EXPECT_EQ(layout->lines[0].text, "First line above");
  EXPECT_EQ(layout->lines[1].text, "Second line below");
  EXPECT_LT(layout->lines[0].y, layout->lines[1].y);
  EXPECT_EQ(layout->text(), "First line above\nSecond line below");
}

// Engines are kept between recognitions: what one image taught an engine must not change how the
// next image reads. A line read after a page of other words reads as it did on a fresh engine.
TEST(RecognizeLayout, AnEarlierImageDoesNotChangeTheNextOne) {
  auto read = [](const char* words, int px) {
    Canvas c = Canvas::filled(640, 100, WHITE);
    draw_text(c, words, 20, 62, px);
    auto layout = recognize_layout(c.bgra, c.width, c.height);
    EXPECT_TRUE(layout.ok());
    return layout.ok() ? layout->text() : std::string();
  };
  const std::string first = read("Glimmet clipper 0lO1l", 22);
  for (int i = 0; i < 3; ++i) read("Glimmet Glimmet clipper clipper Olol", 26);
  EXPECT_EQ(read("Glimmet clipper 0lO1l", 22), first);
}

TEST(RecognizeLayout, BlankImagesHaveNoLines) {
  for (const auto& colour : {WHITE, std::array<uint8_t, 4>{40, 30, 20, 0}}) {
    Canvas c = Canvas::filled(300, 120, colour);
    auto layout = recognize_layout(c.bgra, c.width, c.height);
    ASSERT_TRUE(layout.ok()) << layout.error().message();
    EXPECT_TRUE(layout->lines.empty());
    EXPECT_TRUE(layout->is_blank());
    EXPECT_EQ(layout->text(), "");
  }
}

TEST(Recognize, SizeCheck) {
  struct Case {
    uint32_t w, h;
    std::size_t bytes;
    bool ok;
  } cases[] = {
      {1, 10, 1 * 10 * 4, false},
      {10, 1, 10 * 1 * 4, false},
      {0, 0, 0, false},
      {10, 10, 10 * 10 * 4 - 1, false},
      {10, 10, 10 * 10 * 4, true},
      {10, 10, 10 * 10 * 4 + 7, true},  // extra bytes are ignored
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> px(c.bytes, 255);
    auto text = recognize_layout(px, c.w, c.h);
    auto qr = recognize_qr_layout(px, c.w, c.h);
    auto plain = recognize_text(px, c.w, c.h);
    ASSERT_EQ(text.ok(), c.ok) << c.w << "x" << c.h << " " << c.bytes;
    ASSERT_EQ(qr.ok(), c.ok);
    ASSERT_EQ(plain.ok(), c.ok);
    if (c.ok) continue;
    EXPECT_EQ(text.error().kind(), CaptureError::Kind::TargetUnavailable);
    EXPECT_EQ(text.error().message(),
              "capture target unavailable: ocr image buffer is empty or too small");
    EXPECT_EQ(plain.error(), text.error());
    EXPECT_EQ(qr.error().kind(), CaptureError::Kind::TargetUnavailable);
    EXPECT_EQ(qr.error().message(),
              "capture target unavailable: qr image buffer is empty or too small");
  }
}

}  // namespace
}  // namespace vexil_capture
