// QR codes read back with ZXing from images drawn by the test.
#include <gtest/gtest.h>

#include <string>

#include "vexil_capture/ocr.h"
#include "vexil_capture/testing/test_image.h"

namespace vexil_capture {
namespace {

using testing::Canvas;
using testing::draw_qr;
using testing::draw_text;

constexpr std::array<uint8_t, 4> PAPER = {255, 255, 255, 255};

TEST(RecognizeQrLayout, ReadsACodeMadeHere) {
  const std::string payload = "https://example.org/a?b=c";
  Canvas c = Canvas::filled(480, 300, PAPER);
  draw_qr(c, payload, 40, 30, 200);
  auto layout = recognize_qr_layout(c.bgra, c.width, c.height);
  ASSERT_TRUE(layout.ok()) << layout.error().message();
  ASSERT_FALSE(layout->lines.empty());
  std::string joined;
  for (const OcrLine& l : layout->lines) joined += l.text;
  EXPECT_EQ(joined, payload);
  // The payload is laid out from the code's top-left corner (inside its quiet zone) downwards.
  const OcrLine& first = layout->lines[0];
  EXPECT_GE(first.x, 40);
  EXPECT_LT(first.x, 80);
  EXPECT_GE(first.y, 30);
  EXPECT_LT(first.y, 70);
  EXPECT_EQ(first.height, 22);
}

TEST(RecognizeQrLayout, TwoCodesSideBySideLeftFirstAndNoCodeNoLines) {
  Canvas c = Canvas::filled(640, 260, PAPER);
  draw_qr(c, "right", 340, 30, 200);
  draw_qr(c, "left", 40, 30, 200);
  auto layout = recognize_qr_layout(c.bgra, c.width, c.height);
  ASSERT_TRUE(layout.ok()) << layout.error().message();
  ASSERT_EQ(layout->lines.size(), 2u);
  EXPECT_EQ(layout->lines[0].text, "left");
  EXPECT_EQ(layout->lines[1].text, "right");

  Canvas text_only = Canvas::filled(400, 100, PAPER);
  draw_text(text_only, "no code here", 10, 60, 30);
  auto none = recognize_qr_layout(text_only.bgra, text_only.width, text_only.height);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->lines.empty());
}

}  // namespace
}  // namespace vexil_capture
