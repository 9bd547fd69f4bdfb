#include "vexil_app/text_band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexil_capture/testing/test_image.h"

namespace vexil_app::text_band {
namespace {

// A white image; dark(x0, x1, y0, y1) paints columns [x0, x1) of rows [y0, y1) black.
struct Canvas {
  vexil_capture::testing::Canvas image;
  std::uint32_t w, h;
  Canvas(std::uint32_t w_, std::uint32_t h_)
      : image(vexil_capture::testing::Canvas::filled(w_, h_, {255, 255, 255, 255})), w(w_), h(h_) {}
  void dark(int x0, int x1, int y0, int y1) {
    image.fill_rect(x0, y0, x1 - x0, y1 - y0, {0, 0, 0, 255});
  }
  std::optional<Band> detect(std::uint32_t x, std::uint32_t y) const {
    return detect_text_band(image.bgra, w, h, x, y);
  }
};

// Dark text rows 100..119 on white. Ink is found one pixel around dark pixels too (the edge
// contrast), so the line spans rows 99..120: height 22, band margin 4, end padding 3.
constexpr std::uint32_t kTextTop = 100;
constexpr std::uint32_t kTextBottom = 120;

TEST(TextBand, FindsTheLineFromItsFirstToItsLastWordPaddedAtTheEnds) {
  // A 20-pixel line of a 1000-pixel-wide shot.
  Canvas c(1000, 200);
  c.dark(100, 140, kTextTop, kTextBottom);  // words 6 pixels apart
  c.dark(146, 190, kTextTop, kTextBottom);
  c.dark(196, 230, kTextTop, kTextBottom);
  c.dark(400, 440, kTextTop, kTextBottom);  // far away: another column of text
  const auto band = c.detect(160, 110);
  ASSERT_TRUE(band.has_value());
  // Ink columns 99..230 widened by 3; rows 99..120 widened by 4.
  EXPECT_EQ(*band, (Band{96, 95, 138, 30}));
  // Any point on the line finds the same band.
  EXPECT_EQ(c.detect(101, 100), band);
  EXPECT_EQ(c.detect(229, 119), band);
}

TEST(TextBand, AGapWiderThanTheLastToleranceEndsTheBand) {
  // After a glyph-sized run the walk bridges up to 57 empty columns (2.6 line heights), never
  // more; a wide word right after a wide gap never joins without that glyph.
  struct Case {
    const char* name;
    std::uint32_t next_word_start;
    std::uint32_t expected_right;  // last band column
  };
  const Case cases[] = {
      {"45 empty columns after a glyph: bridged", 199, 239 + 3},
      {"57 empty columns: bridged", 211, 251 + 3},
      {"58 empty columns: ends at the glyph", 212, 152 + 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c(600, 200);
    c.dark(100, 140, kTextTop, kTextBottom);
    c.dark(146, 152, kTextTop, kTextBottom);  // a narrow glyph, ink columns 145..152
    c.dark(k.next_word_start, k.next_word_start + 40, kTextTop, kTextBottom);
    const auto band = c.detect(120, 110);
    ASSERT_TRUE(band.has_value());
    EXPECT_EQ(band->x, 96u);
    EXPECT_EQ(band->x + band->width - 1, k.expected_right);
  }
  // Without the glyph, 36 empty columns (more than 1.6 line heights) end the line.
  Canvas c(600, 200);
  c.dark(100, 140, kTextTop, kTextBottom);
  c.dark(178, 218, kTextTop, kTextBottom);  // ink from 177: columns 141..176 empty
  const auto band = c.detect(120, 110);
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->x + band->width - 1, 140u + 3);
}

TEST(TextBand, NothingWithoutALineOfText) {
  Canvas blank(300, 200);
  EXPECT_FALSE(blank.detect(150, 100));

  // A line 6 pixels high (4 dark rows) is too thin; 7 pixels is enough.
  Canvas thin(300, 200);
  thin.dark(100, 160, 100, 104);
  EXPECT_FALSE(thin.detect(130, 101));
  Canvas seven(300, 200);
  seven.dark(100, 160, 100, 105);
  EXPECT_TRUE(seven.detect(130, 102));

  // Too small an image, a short buffer, a point outside.
  Canvas narrow(7, 200);
  narrow.dark(0, 7, 100, 120);
  EXPECT_FALSE(narrow.detect(3, 110));
  Canvas ok(300, 200);
  ok.dark(100, 160, kTextTop, kTextBottom);
  ASSERT_TRUE(ok.detect(130, 110));
  EXPECT_FALSE(detect_text_band(std::span(ok.image.bgra).first(ok.image.bgra.size() - 4), 300, 200,
                                130, 110));
  EXPECT_FALSE(ok.detect(300, 110));
  EXPECT_FALSE(ok.detect(130, 200));

  // A block taller than a line (more than a third of the image, at least 28 rows) is no text.
  Canvas block(300, 90);
  block.dark(100, 160, 10, 80);
  EXPECT_FALSE(block.detect(130, 45));
}

TEST(TextBand, FindsARenderedLineOfText) {
  Canvas c(800, 200);
  const int left = 100, baseline = 80,
            right = vexil_capture::testing::draw_text(c.image, "Snap the highlighter to this line",
                                                      left, baseline, 20);
  // Ink of the text: from its first to its last dark pixel.
  int ink_left = 1 << 30, ink_right = -1, ink_top = 1 << 30, ink_bottom = -1;
  for (int y = 0; y < static_cast<int>(c.h); ++y) {
    for (int x = 0; x < static_cast<int>(c.w); ++x) {
      if (c.image.bgra[(static_cast<std::size_t>(y) * c.w + x) * 4] > 127) continue;
      ink_left = std::min(ink_left, x), ink_right = std::max(ink_right, x);
      ink_top = std::min(ink_top, y), ink_bottom = std::max(ink_bottom, y);
    }
  }
  ASSERT_LT(ink_right, right);
  // A point on a dark pixel in the middle row, a few letters in.
  const std::uint32_t mid = static_cast<std::uint32_t>((ink_top + ink_bottom) / 2);
  std::uint32_t x = static_cast<std::uint32_t>(ink_left + 60);
  while (x < c.w && c.image.bgra[(std::size_t{mid} * c.w + x) * 4] > 64) ++x;
  const auto band = c.detect(x, mid);
  ASSERT_TRUE(band.has_value());
  EXPECT_LE(static_cast<int>(band->x), ink_left);
  EXPECT_GE(static_cast<int>(band->x), ink_left - 8);
  EXPECT_GE(static_cast<int>(band->x + band->width - 1), ink_right);
  EXPECT_LE(static_cast<int>(band->x + band->width - 1), ink_right + 8);
  EXPECT_LE(static_cast<int>(band->y), ink_top);
  EXPECT_GE(static_cast<int>(band->y + band->height - 1), ink_bottom);
}

TEST(TextBand, InkInRectClipsAndOrdersItsBounds) {
  Canvas c(20, 20);
  c.dark(5, 10, 5, 10);  // 25 dark pixels, 7 x 7 with the edge ring
  EXPECT_EQ(ink_in_rect(c.image.bgra, 20, 20, 0, 19, 0, 19, 255), 49u);
  EXPECT_EQ(ink_in_rect(c.image.bgra, 20, 20, 100, -100, 50, -3, 255), 49u);
  EXPECT_EQ(ink_in_rect(c.image.bgra, 20, 20, 30, 40, 0, 19, 255), 0u);
  // Against a dark background the white pixels far from the edge are the ink.
  EXPECT_EQ(ink_in_rect(c.image.bgra, 20, 20, 0, 19, 0, 19, 0), 400u - 9u);
}

TEST(TextBand, BandsMergeWhenTheyOverlapByHalfTheSmallerHeight) {
  const Band a{0, 0, 10, 10};
  EXPECT_FALSE(union_same_line(a, Band{20, 6, 10, 10}));  // 40 per cent
  EXPECT_EQ(union_same_line(a, Band{20, 5, 10, 10}), (Band{0, 0, 30, 15}));
  EXPECT_EQ(union_same_line(Band{20, 5, 10, 10}, a), (Band{0, 0, 30, 15}));
  EXPECT_FALSE(union_same_line(a, Band{0, 40, 10, 10}));
  EXPECT_EQ(union_same_line(Band{0xFFFFFFF0u, 0, 0xFFu, 10}, Band{0, 0, 1, 10}),
            (Band{0, 0, 0xFFFFFFFFu, 10}));
}

TEST(TextBand, SpanToBandRectangle) {
  // A band 20 pixels high at x 100..299, y 50 of a 1000 x 500 shot.
  const Band band{100, 50, 200, 20};
  struct Case {
    const char* name;
    float a, b;
    float left, right;
  };
  const Case cases[] = {
      {"zero-width drag: 0.36 line heights centred", 0.2f, 0.2f, 0.1964f, 0.2036f},
      {"span within the band", 0.25f, 0.15f, 0.15f, 0.25f},
      {"span beyond the band is clamped", -1.0f, 5.0f, 0.1f, 0.3f},
      {"narrow at the band's left end stays inside", 0.05f, 0.05f, 0.1f, 0.1072f},
      {"narrow at the right end", 0.3f, 0.2999f, 0.2928f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FracRect r = glim_span_to_band(band, 1000, 500, c.a, c.b);
    EXPECT_NEAR(r.left, c.left, 1e-6);
    EXPECT_NEAR(r.right, c.right, 1e-6);
    EXPECT_NEAR(r.top, 0.1f, 1e-7);
    EXPECT_NEAR(r.bottom, 0.14f, 1e-7);
  }
  const FracRect zero = glim_span_to_band(band, 1000, 500, 0.2f, 0.2f);
  EXPECT_NEAR(zero.right - zero.left, 0.0072f, 1e-6);
}

}  // namespace
}  // namespace vexil_app::text_band
