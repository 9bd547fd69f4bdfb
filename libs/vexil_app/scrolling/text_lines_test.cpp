// Counting the lines of text a shot holds: whole lines only, on white and on striped rows; a
// coloured band without text, rules and blank pages count nothing.
#include "vexil_app/scrolling/text_lines.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexil_app/testing/lines_page.h"

namespace vexil_app::scrolling {
namespace {

constexpr uint32_t kPitch = 22, kPx = 14, kWidth = 400;

// The top `rows` rows of a page.
uint32_t lines_in_top(const testing::LinesPage& page, uint32_t rows) {
  return count_text_lines(page.pixels, page.width, rows);
}

TEST(TextLines, WholeLinesOfAShotAreCountedAndACutLastLineIsNot) {
  const auto page = testing::numbered_lines_page(60, kWidth, kPitch, kPx);
  // The first line lies in the page's second band of `kPitch` rows, line k in band k + 1.
  for (uint32_t k : {1u, 2u, 17u, 60u}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(lines_in_top(page, (k + 1) * kPitch), k) << "ends between lines";
    if (k < 60) {
      EXPECT_EQ(lines_in_top(page, (k + 1) * kPitch + kPitch / 2), k) << "ends in one";
    }
  }
  EXPECT_EQ(count_text_lines(page.pixels, page.width, page.height), 60u);
  EXPECT_EQ(lines_in_top(page, kPitch), 0u);
}

TEST(TextLines, StripedRowsCountTheirTextAndAPlainBandNothing) {
  auto page = testing::numbered_lines_page(10, kWidth, kPitch, kPx);
  // Every other line's band light grey, as a table draws its rows.
  for (uint32_t line = 1; line <= 10; line += 2)
    for (uint32_t y = (line + 1) * kPitch; y < (line + 2) * kPitch; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        uint8_t* px = &page.pixels[(size_t{y} * kWidth + x) * 4];
        if (px[0] > 200) px[0] = px[1] = px[2] = 225;
      }
  EXPECT_EQ(count_text_lines(page.pixels, page.width, page.height), 10u);
  // A dark band without text over the page's first band (a bare header bar).
  for (uint32_t y = 2; y < kPitch - 2; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* px = &page.pixels[(size_t{y} * kWidth + x) * 4];
      px[0] = 120, px[1] = 60, px[2] = 30;
    }
  EXPECT_EQ(count_text_lines(page.pixels, page.width, page.height), 10u);
}

TEST(TextLines, RulesBlankPagesAndShortBuffersCountNothing) {
  std::vector<uint8_t> white(size_t{kWidth} * 300 * 4, 255);
  EXPECT_EQ(count_text_lines(white, kWidth, 300), 0u);
  // Two-row rules across the page.
  for (uint32_t y : {50u, 51u, 150u, 151u})
    for (uint32_t x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) white[(size_t{y} * kWidth + x) * 4 + size_t(c)] = 0;
  EXPECT_EQ(count_text_lines(white, kWidth, 300), 0u);
  EXPECT_EQ(count_text_lines(std::span(white).first(100), kWidth, 300), 0u);
  EXPECT_EQ(count_text_lines(white, 0, 300), 0u);
}

}  // namespace
}  // namespace vexil_app::scrolling
