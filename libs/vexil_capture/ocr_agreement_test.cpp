#include "vexil_capture/ocr_agreement.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil_capture/testing/test_image.h"

namespace vexil_capture::ocr_agreement {
namespace {

using testing::Canvas;

TEST(OcrAgreement, HanIsFoundAmongOtherCharacters) {
  EXPECT_TRUE(has_han("Save 保存"));
  EXPECT_TRUE(has_han("識"));
  EXPECT_FALSE(has_han("Save, 2026 — café"));
  EXPECT_FALSE(has_han("ひらがな カタカナ"));
  EXPECT_FALSE(has_han(""));
}

// A line drawn in one script agrees best with its own text: more than with the same words in the
// other script, than with a reading that left characters out, and than with Latin letters read
// for it; no reading at all explains nothing.
TEST(OcrAgreement, TheTextOnThePictureAgreesBest) {
  struct Case {
    const char* drawn;
    const char* other_script;
  };
  const Case cases[] = {{"請點擊截圖按鈕儲存文字", "请点击截图按钮保存文字"},
                        {"请点击截图按钮保存文字", "請點擊截圖按鈕保存文字"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    for (const int px : {20, 40, 96}) {
      SCOPED_TRACE(px);
      Canvas image = Canvas::filled(uint32_t(px) * 11 + 60, uint32_t(px) * 2, {255, 255, 255, 255});
      const int end = testing::draw_text(image, c.drawn, 30, px * 3 / 2, px, {0, 0, 0, 255},
                                         testing::TestFont::WenQuanYiZenHei);
      const OcrLine box{"", 30, float(px) / 2 - 2, float(end - 30), float(px) * 1.15f};
      auto read = [&](const std::string& text, float left) {
        OcrLayout layout;
        OcrLine line = box;
        line.text = text;
        line.x = left;
        line.width = box.x + box.width - left;
        layout.lines.push_back(line);
        return agreement(layout, image.bgra, image.width, image.height);
      };
      const double right = read(c.drawn, box.x);
      EXPECT_GT(right, 0.5);
      EXPECT_GT(right, read(c.other_script, box.x) + 0.01);
      // The last four characters alone, over their part of the line.
      const std::string tail = std::string(c.drawn).substr(7 * 3);
      EXPECT_GT(right, read(tail, box.x + 7.0f * float(px)) + 0.01);
      EXPECT_GT(right, read("la Robe RES", box.x) + 0.01);
      EXPECT_EQ(agreement({}, image.bgra, image.width, image.height), 0);
    }
  }
}

}  // namespace
}  // namespace vexil_capture::ocr_agreement
