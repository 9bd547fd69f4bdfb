#include "vexil_capture/text/text_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "vexil_capture/testing/test_fonts.h"

namespace vexil_capture::text {
namespace {

// DejaVu metrics, in font units of 2048 to the em: ascender 1901, descender 483, no line gap.
constexpr double kLineUnits = 1901 + 483;
constexpr std::uint32_t kOpaqueRed = 0xFF0000FF;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

double line_height(double size) { return kLineUnits * size / 2048; }
std::uint32_t expected_side(double content) {
  return static_cast<std::uint32_t>(std::ceil(content));
}

struct InkBox {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1 when nothing is inked
};

InkBox ink_box(const TextBitmap& bmp, int min_alpha = 1, int row0 = 0, int row1 = -1) {
  InkBox box;
  if (row1 < 0) row1 = static_cast<int>(bmp.height);
  for (int y = row0; y < row1; ++y) {
    for (int x = 0; x < static_cast<int>(bmp.width); ++x) {
      if (bmp.pixels[(static_cast<std::size_t>(y) * bmp.width + x) * 4 + 3] < min_alpha) continue;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.right < x) box.right = x;
      if (box.top < 0) box.top = y;
      box.bottom = y;
    }
  }
  return box;
}

void expect_premultiplied(const TextBitmap& bmp) {
  ASSERT_EQ(bmp.pixels.size(), std::size_t{bmp.width} * bmp.height * 4);
  for (std::size_t i = 0; i < bmp.pixels.size(); i += 4) {
    const auto a = bmp.pixels[i + 3];
    ASSERT_LE(bmp.pixels[i], a) << "pixel " << i / 4;
    ASSERT_LE(bmp.pixels[i + 1], a) << "pixel " << i / 4;
    ASSERT_LE(bmp.pixels[i + 2], a) << "pixel " << i / 4;
  }
}

class TextRaster : public ::testing::Test {
 protected:
  void SetUp() override { vexil_capture::testing::pin_test_fonts(); }
};

TEST_F(TextRaster, OneLineIsItsAdvanceWidthPlus72ByItsLineHeightPlus16) {
  // Advance sums of "Hello" in font units: DejaVu Sans 5191, Sans Bold 5914, Serif 5541.
  struct Case {
    const char* name;
    std::optional<std::string_view> font;
    bool bold;
    double advance_units;
  };
  const Case cases[] = {
      {"default family", std::nullopt, false, 5191},
      {"blank family", "  ", false, 5191},
      {"named family, trimmed", " DejaVu Serif\t", false, 5541},
      {"unknown family falls back to sans-serif", "No Such Family 42", false, 5191},
      {"default family, bold", std::nullopt, true, 5914},
      {"named family, bold", "DejaVu Sans", true, 5914},
  };
  const double size = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bmp = rasterize_text_font("Hello", kOpaqueWhite, c.bold, c.font, size);
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->width, expected_side(c.advance_units * size / 2048 + 72));
    EXPECT_EQ(bmp->height, expected_side(line_height(size) + 16));
    expect_premultiplied(*bmp);
  }
}

TEST_F(TextRaster, InkStartsAt12AndEndsAtLeast4RowsAboveTheBottom) {
  auto bmp = rasterize_text_font("Hygge jump", kOpaqueWhite, false, std::nullopt, 40);
  ASSERT_TRUE(bmp.has_value());
  const InkBox ink = ink_box(*bmp);
  EXPECT_GE(ink.left, 12);
  EXPECT_LE(ink.left, 16);  // the H's left side bearing is about 4 pixels
  EXPECT_LE(ink.bottom, static_cast<int>(bmp->height) - 5);
  // The descenders reach below the baseline, which lies the descent above the bottom margin.
  const double baseline = bmp->height - 4 - 483.0 * 40 / 2048;
  EXPECT_GT(ink.bottom, baseline + 3);
  // Nothing is inked above the line's top edge.
  EXPECT_GE(ink.top, static_cast<int>(bmp->height - 4 - line_height(40)));
}

TEST_F(TextRaster, ColourBytesLandInBgrOrderPremultiplied) {
  auto red = rasterize_text_font("I", kOpaqueRed, false, std::nullopt, 48);
  ASSERT_TRUE(red.has_value());
  bool saw_solid = false;
  for (std::size_t i = 0; i < red->pixels.size(); i += 4) {
    EXPECT_EQ(red->pixels[i], 0);      // blue
    EXPECT_EQ(red->pixels[i + 1], 0);  // green
    EXPECT_EQ(red->pixels[i + 2], red->pixels[i + 3]);
    saw_solid = saw_solid || red->pixels[i + 3] == 255;
  }
  EXPECT_TRUE(saw_solid) << "the stem of an I covers whole pixels";

  // Half-transparent blue-ish (r 0x10, g 0x20, b 0x40, alpha 0x80): every channel is scaled by
  // alpha and the fully covered pixels carry the colour times one half.
  auto translucent = rasterize_text_font("I", 0x80402010, false, std::nullopt, 48);
  ASSERT_TRUE(translucent.has_value());
  expect_premultiplied(*translucent);
  bool saw_full = false;
  for (std::size_t i = 0; i < translucent->pixels.size(); i += 4) {
    if (translucent->pixels[i + 3] != 0x80) continue;
    saw_full = true;
    EXPECT_EQ(translucent->pixels[i], 0x20);
    EXPECT_EQ(translucent->pixels[i + 1], 0x10);
    EXPECT_EQ(translucent->pixels[i + 2], 0x08);
  }
  EXPECT_TRUE(saw_full);
}

TEST_F(TextRaster, LinesStackFirstOnTopAndATrailingLineFeedAddsALine) {
  const double size = 30;
  auto two = rasterize_text_font("A\nB", kOpaqueWhite, false, std::nullopt, size);
  auto trailing = rasterize_text_font("A\n", kOpaqueWhite, false, std::nullopt, size);
  auto one = rasterize_text_font("A", kOpaqueWhite, false, std::nullopt, size);
  ASSERT_TRUE(two && trailing && one);
  EXPECT_EQ(one->height, expected_side(line_height(size) + 16));
  EXPECT_EQ(two->height, expected_side(2 * line_height(size) + 16));
  EXPECT_EQ(trailing->height, two->height);
  EXPECT_EQ(trailing->width, one->width);

  // The lower line of "A\nB" holds the B; its upper line the A: each half's ink is as wide as
  // that letter drawn on its own (A and B differ in width).
  const int split = static_cast<int>(two->height - 4 - line_height(size));
  const InkBox upper = ink_box(*two, 1, 0, split);
  const InkBox lower = ink_box(*two, 1, split, static_cast<int>(two->height));
  auto b = rasterize_text_font("B", kOpaqueWhite, false, std::nullopt, size);
  ASSERT_TRUE(b.has_value());
  const InkBox a_alone = ink_box(*one), b_alone = ink_box(*b);
  ASSERT_NE(a_alone.right - a_alone.left, b_alone.right - b_alone.left);
  ASSERT_GE(upper.top, 0);
  ASSERT_GE(lower.top, split);
  EXPECT_EQ(upper.right - upper.left, a_alone.right - a_alone.left);
  EXPECT_EQ(lower.right - lower.left, b_alone.right - b_alone.left);
  // The empty last line of "A\n" stays empty: the A sits on the upper line.
  EXPECT_LT(ink_box(*trailing).bottom, split);
  // A carriage return stays part of its line, drawn as nothing.
  auto crlf = rasterize_text_font("A\r\nB", kOpaqueWhite, false, std::nullopt, size);
  ASSERT_TRUE(crlf.has_value());
  EXPECT_EQ(crlf->height, two->height);
  EXPECT_EQ(crlf->pixels, two->pixels);
}

TEST_F(TextRaster, ALineInTwoFontsTakesTheLargestAscentDescentAndLeadingOfEach) {
  // U+210A is only in DejaVu Math TeX Gyre: ascender 792, descender 208 and a line gap of 200 in
  // 1000 units. Beside DejaVu Sans (1901 and 483 of 2048, no gap) the line is Sans' ascent and
  // descent plus Math's leading high, more than either font's own line height.
  const double size = 100;
  const double mixed = (1901.0 + 483.0) * size / 2048 + 200.0 * size / 1000;
  auto one = rasterize_text_font("A\u210A", kOpaqueWhite, false, std::nullopt, size);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->height, expected_side(mixed + 16));

  auto two = rasterize_text_font("A\u210A\nB", kOpaqueWhite, false, std::nullopt, size);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->height, expected_side(mixed + line_height(size) + 16));
}

TEST_F(TextRaster, ControlCharactersDrawNoMissingGlyphBoxes) {
  auto plain = rasterize_text_font("A B", kOpaqueWhite, false, std::nullopt, 32);
  auto tab = rasterize_text_font("A\tB", kOpaqueWhite, false, std::nullopt, 32);
  auto bell = rasterize_text_font("A\x07 B\x7f", kOpaqueWhite, false, std::nullopt, 32);
  ASSERT_TRUE(plain && tab && bell);
  EXPECT_EQ(tab->pixels, plain->pixels);  // a tab shows as a space
  EXPECT_EQ(bell->pixels, plain->pixels);
}

TEST_F(TextRaster, NothingForEmptyTextOrABadSize) {
  EXPECT_FALSE(rasterize_text_font("", kOpaqueWhite, false, std::nullopt, 12));
  for (float size :
       {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(rasterize_text_font("abc", kOpaqueWhite, false, std::nullopt, size));
  }
  // A lone line feed is two empty lines, not empty text.
  auto lf = rasterize_text_font("\n", kOpaqueWhite, false, std::nullopt, 20);
  ASSERT_TRUE(lf.has_value());
  EXPECT_EQ(lf->width, 72u);
  EXPECT_EQ(lf->height, expected_side(2 * line_height(20) + 16));
  EXPECT_EQ(ink_box(*lf).left, -1);
}

TEST_F(TextRaster, CharactersTheFontLacksComeFromAFontThatHasThem) {
  // DejaVu Sans Mono has no Hebrew; DejaVu Sans has alef (1369 units, Mono's A 1233).
  auto bmp = rasterize_text_font("A\u05D0", kOpaqueWhite, false, "DejaVu Sans Mono", 64);
  ASSERT_TRUE(bmp.has_value());
  EXPECT_EQ(bmp->width, expected_side((1233.0 + 1369.0) * 64 / 2048 + 72));
  // Text no installed font has still yields a bitmap (missing-glyph boxes).
  auto cjk = rasterize_text_font("\u4E2D\u6587", kOpaqueWhite, false, std::nullopt, 20);
  ASSERT_TRUE(cjk.has_value());
  EXPECT_GT(cjk->width, 72u);
}

TEST_F(TextRaster, GlyphsCarryTheirMetricsAndFallBackPerCharacter) {
  const auto a = rasterize_glyph('A', "DejaVu Sans", 40);
  ASSERT_TRUE(a);
  EXPECT_GT(a->width, 15);
  EXPECT_GT(a->height, 20);
  EXPECT_EQ(a->coverage.size(), static_cast<size_t>(a->width) * a->height);
  EXPECT_LE(std::abs(a->bottom), 1) << "A sits on the baseline";
  EXPECT_NEAR(a->advance, 27.4f, 1.0f) << "DejaVu Sans: 1401 of 2048 units";
  const auto g = rasterize_glyph('g', "DejaVu Sans", 40);
  ASSERT_TRUE(g);
  EXPECT_LT(g->bottom, -5) << "a descender reaches below the baseline";

  // DejaVu Sans Mono has no alef: it comes from DejaVu Sans (1369 units), not as Mono's
  // missing box (1233 units).
  const auto alef = rasterize_glyph(0x05D0, "DejaVu Sans Mono", 64);
  ASSERT_TRUE(alef);
  EXPECT_NEAR(alef->advance, 1369.0f * 64 / 2048, 0.5f);
  const auto twice = rasterize_glyph(0x05D0, "DejaVu Sans Mono", 64);
  EXPECT_EQ(twice->coverage, alef->coverage);
  EXPECT_FALSE(rasterize_glyph('A', "DejaVu Sans", 0));
}

TEST_F(TextRaster, OversizedTextIsCutAtTheLimitAndBrokenUtf8StillDraws) {
  auto huge = rasterize_text_font("W", kOpaqueWhite, false, std::nullopt, 20000);
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(huge->width, 8192u);
  EXPECT_EQ(huge->height, 8192u);
  EXPECT_GE(ink_box(*huge).left, 0);

  auto tiny = rasterize_text_font("abc", kOpaqueWhite, false, std::nullopt, 0.01f);
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(tiny->width, 73u);
  EXPECT_EQ(tiny->height, 17u);

  auto broken = rasterize_text_font("a\xff\xfe b\xe2\x82", kOpaqueWhite, false, std::nullopt, 16);
  ASSERT_TRUE(broken.has_value());
  EXPECT_GT(broken->width, 72u);
}

TEST_F(TextRaster, ConcurrentCallersGetTheSameBitmap) {
  auto reference = rasterize_text_font("Shared glyphs 123", kOpaqueRed, true, std::nullopt, 22);
  ASSERT_TRUE(reference.has_value());
  std::vector<std::thread> threads;
  std::vector<std::optional<TextBitmap>> results(4);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] {
      for (int k = 0; k < 20; ++k) {
        results[i] = rasterize_text_font("Shared glyphs 123", kOpaqueRed, true, std::nullopt, 22);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->pixels, reference->pixels);
  }
}

TEST(TextRasterInk, InkRectKeepsAOnePixelMarginWhereTheBitmapHasOne) {
  TextBitmap bmp;
  bmp.width = 6;
  bmp.height = 4;
  bmp.pixels.assign(6 * 4 * 4, 0);
  const auto set_alpha = [&](int x, int y, std::uint8_t a) { bmp.pixels[(y * 6 + x) * 4 + 3] = a; };
  // Nothing at least 13 opaque: the whole bitmap.
  set_alpha(2, 1, 12);
  EXPECT_EQ(ink_rect(bmp), (InkRect{0, 0, 6, 4}));
  // Ink at (2, 1) and (3, 2): margin on every side.
  set_alpha(2, 1, 13);
  set_alpha(3, 2, 255);
  EXPECT_EQ(ink_rect(bmp), (InkRect{1, 0, 4, 4}));
  // Ink touching the left and bottom edges: no margin there.
  set_alpha(0, 3, 200);
  EXPECT_EQ(ink_rect(bmp), (InkRect{0, 0, 5, 4}));
  // A short buffer is taken whole.
  bmp.pixels.resize(10);
  EXPECT_EQ(ink_rect(bmp), (InkRect{0, 0, 6, 4}));
}

}  // namespace
}  // namespace vexil_capture::text
