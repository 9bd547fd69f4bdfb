#include "vexil_capture/ocr_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vexil_capture::ocr_layout {
namespace {

std::vector<uint8_t> pixels(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  std::vector<uint8_t> p(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

// An image of the given input size, prepared, for the layout tests.
PreparedImage prepared(uint32_t w, uint32_t h) { return prepare(pixels(w, h, 0, 0, 0, 255), w, h); }

// A box given in pixels of the input image, as the engine would report it on the prepared one.
NormBox box_at(const PreparedImage& img, double left, double top, double width, double height) {
  const double f = img.factor;
  return norm_box(img, (left + MARGIN) * f, (top + MARGIN) * f, (left + width + MARGIN) * f,
                  (top + height + MARGIN) * f);
}

TEST(OcrPrepare, SizesAndFactor) {
  struct Case {
    uint32_t w, h, pw, ph, f;
  } cases[] = {
      {100, 30, 396, 186, 3},                          // 132 × 62 enlarged by 3
      {400, 300, 432, 332, 1}, {288, 10, 320, 42, 1},  // larger side exactly 320: not enlarged
      {287, 10, 638, 84, 2},                           // 319: doubled
      {2, 2, 340, 340, 10},
  };
  for (const auto& c : cases) {
    const PreparedImage img = prepared(c.w, c.h);
    EXPECT_EQ(img.width, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(img.height, c.ph) << c.w << "x" << c.h;
    EXPECT_EQ(img.factor, c.f) << c.w << "x" << c.h;
    EXPECT_EQ(img.pixels.size(), std::size_t(c.pw) * c.ph * 4);
  }
}

// The margin continues the page's background (the colour most of its edge has), however dark
// the text inside makes the page's mean; alpha is ignored.
TEST(OcrPrepare, OpaqueImageInAMarginOfTheEdgeColour) {
  // 3 × 3 with a trailing extra byte: a pale edge (one pixel of it dark) round a black centre.
  const std::vector<uint8_t> pale = {240, 245, 250, 0}, dark = {10, 20, 30, 7},
                             black = {0, 0, 0, 255};
  std::vector<uint8_t> src;
  for (int i = 0; i < 9; ++i) {
    const std::vector<uint8_t>& px = i == 4 ? black : i == 2 ? dark : pale;
    src.insert(src.end(), px.begin(), px.end());
  }
  src.push_back(99);
  const PreparedImage img = prepare(src, 3, 3);
  ASSERT_EQ(img.factor, 10u);
  auto at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &img.pixels[(std::size_t(y) * img.width + x) * 4];
    return std::vector<uint8_t>(p, p + 4);
  };
  EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{240, 245, 250, 255}));
  EXPECT_EQ(at(159, 159), (std::vector<uint8_t>{240, 245, 250, 255}));  // last margin pixel
  EXPECT_EQ(at(160, 160), (std::vector<uint8_t>{240, 245, 250, 255}));  // source (0, 0)
  EXPECT_EQ(at(185, 165), (std::vector<uint8_t>{10, 20, 30, 255}));     // source (2, 0)
  EXPECT_EQ(at(175, 175), (std::vector<uint8_t>{0, 0, 0, 255}));        // source (1, 1)
  EXPECT_EQ(at(190, 190), (std::vector<uint8_t>{240, 245, 250, 255}));
  EXPECT_EQ(edge_colour(src, 3, 3), (std::array<uint8_t, 4>{240, 245, 250, 255}));
}

TEST(OcrPrepare, RgbaIsTheSameImageWithBlueAndRedInEachOthersPlace) {
  // Enlarged (f = 3 and 2) and not (f = 1), with varied pixels and alpha.
  const std::pair<uint32_t, uint32_t> sizes[] = {{100, 30}, {287, 10}, {400, 300}};
  for (const auto& [w, h] : sizes) {
    std::vector<uint8_t> src(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + i / 7);
    const PreparedImage bgra = prepare(src, w, h);
    const PreparedImage rgba = prepare(src, w, h, Channels::Rgba);
    EXPECT_EQ(bgra.channels, Channels::Bgra);
    EXPECT_EQ(rgba.channels, Channels::Rgba);
    ASSERT_EQ(rgba.pixels.size(), bgra.pixels.size()) << w << "x" << h;
    EXPECT_EQ(rgba.factor, bgra.factor);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < bgra.pixels.size(); i += 4) {
      const uint8_t* b = &bgra.pixels[i];
      const uint8_t* r = &rgba.pixels[i];
      if (r[0] != b[2] || r[1] != b[1] || r[2] != b[0] || r[3] != 255 || b[3] != 255) ++differing;
    }
    EXPECT_EQ(differing, 0u) << w << "x" << h;
  }
}

TEST(OcrPrepare, TooSmall) {
  const std::vector<uint8_t> px(4 * 4 * 4);
  EXPECT_FALSE(too_small(px, 4, 4));
  EXPECT_TRUE(too_small(px, 1, 4));
  EXPECT_TRUE(too_small(px, 4, 1));
  EXPECT_TRUE(too_small(std::span(px).first(px.size() - 1), 4, 4));
}

TEST(OcrMapBox, BackToTheInputImageAndClamped) {
  const PreparedImage img = prepared(100, 30);  // f = 3
  struct Case {
    double left, top, width, height;  // input pixels, possibly in the margin
    PixelRect want;
  } cases[] = {
      {10, 5, 40, 12, {10, 5, 40, 12}},
      {-16, -16, 20, 20, {0, 0, 20, 20}},  // from the margin's corner: clamped, size kept
      {100, 5, 14, 10, {100, 5, 1, 10}},   // wholly right of the image: onto its edge, width 1
      {10, 30, 20, 16, {10, 30, 20, 1}},   // wholly below: height 1
      {90, 25, 30, 30, {90, 25, 10, 5}},   // runs over the edges: cut at them
      {10, 5, 0.1, 0.1, {10, 5, 1, 1}},    // at least 1
  };
  for (const auto& c : cases) {
    const PixelRect r = map_box(img, box_at(img, c.left, c.top, c.width, c.height));
    EXPECT_NEAR(r.left, c.want.left, 1e-9) << c.left << "," << c.top;
    EXPECT_NEAR(r.top, c.want.top, 1e-9) << c.left << "," << c.top;
    EXPECT_NEAR(r.width, c.want.width, 1e-9) << c.left << "," << c.top;
    EXPECT_NEAR(r.height, c.want.height, 1e-9) << c.left << "," << c.top;
  }
}

TEST(OcrTextLines, GroupingOrderAndRectangles) {
  const PreparedImage img = prepared(400, 300);
  std::vector<Observation> obs = {
      {"world", box_at(img, 200, 20, 80, 20)}, {"lower", box_at(img, 10, 100, 60, 20)},
      {"hello", box_at(img, 10, 22, 90, 20)},   // 2 px lower than "world": same line
      {"   ", box_at(img, 10, 200, 60, 20)},    // blank: skipped
      {"next", box_at(img, 300, 111, 60, 20)},  // 11 px lower than "lower": a line of its own
  };
  const OcrLayout layout = text_lines(img, obs);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0], (OcrLine{"hello world", 10, 20, 270, 22}));
  EXPECT_EQ(layout.lines[1], (OcrLine{"lower", 10, 100, 60, 20}));
  EXPECT_EQ(layout.lines[2], (OcrLine{"next", 300, 111, 60, 20}));
  EXPECT_EQ(layout.text(), "hello world\nlower\nnext");
  EXPECT_FALSE(layout.is_blank());
  EXPECT_TRUE(text_lines(img, {}).lines.empty());
}

TEST(OcrTextLines, ALineWhollyInTheMarginCoversTheImage) {
  const PreparedImage img = prepared(100, 30);
  // In the left margin: mapped to left 0 with a width of at least 1, so left < right holds and
  // the line keeps that rectangle.
  const OcrLayout in_margin = text_lines(img, {{"x", box_at(img, -16, 2, 10, 10)}});
  ASSERT_EQ(in_margin.lines.size(), 1u);
  EXPECT_EQ(in_margin.lines[0], (OcrLine{"x", 0, 2, 10, 10}));
}

TEST(OcrQrLines, ChunksBreakAfterTheLastBreakCharacterPastTheMinimum) {
  // Image 100 wide, code at the left edge: line width 88, n = 12 characters, least break 4.
  const PreparedImage img = prepared(100, 200);
  struct Case {
    std::string payload;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc/defghijklmnop/qr", {"abc/defghijk", "lmnop/qr"}},  // "/" at 3 is not past 4
      {"abcdef/ghijklmnop", {"abcdef/", "ghijklmnop"}},        // "/" at 6 is
      {"abcdefghijkl", {"abcdefghijkl"}},                      // fits
      {"a b c d e f g h", {"a b c d e f ", "g h"}},            // the last blank within 12
      {"line1\nline2", {"line1", "line2"}},
      {"one\n\ntwo\n", {"one", "two"}},  // empty pieces skipped
      {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6"
       "\x96\x87"
       "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD",
       {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6"
        "\x96\x87"
        "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87",
        "\xE4\xB8\xAD"}},  // counted in characters
  };
  for (const auto& c : cases) {
    const OcrLayout layout = qr_lines(img, {{c.payload, box_at(img, 0, 10, 40, 40)}});
    std::vector<std::string> got;
    for (const auto& l : layout.lines) got.push_back(l.text);
    EXPECT_EQ(got, c.lines) << c.payload;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      EXPECT_EQ(layout.lines[i].x, 0);
      EXPECT_EQ(layout.lines[i].width, 88);
      EXPECT_EQ(layout.lines[i].height, 22);
      EXPECT_EQ(layout.lines[i].y, std::min(10.0f + 26 * i, 178.0f));
    }
  }
}

TEST(OcrQrLines, LongAddressInAWideImage) {
  // 500 wide, code at x = 48: room 452, line width 440, n = 40, least break 13.
  const PreparedImage img = prepared(500, 300);
  std::string url = "https://example.org/";
  while (url.size() < 200) url += "section_name/item-list?page=2&sort=date_desc/";
  url.resize(200);
  const OcrLayout layout = qr_lines(img, {{url, box_at(img, 48, 40, 120, 120)}});
  ASSERT_GE(layout.lines.size(), 5u);
  std::string joined;
  float y = 40;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const OcrLine& l = layout.lines[i];
    joined += l.text;
    EXPECT_LE(l.text.size(), 40u);
    EXPECT_EQ(l.x, 48);
    EXPECT_EQ(l.width, 440);
    EXPECT_EQ(l.y, y);
    y = std::min(y + 26, 278.0f);
    if (i + 1 < layout.lines.size()) {
      // Cut just after the last break character past position 13 of the 40 allowed.
      const std::string window = url.substr(joined.size() - l.text.size(), 40);
      const auto last = window.find_last_of(" &-/=?_");
      ASSERT_NE(last, std::string::npos);
      ASSERT_GT(last, 13u);
      EXPECT_EQ(l.text, window.substr(0, last + 1));
    }
  }
  EXPECT_EQ(joined, url);
}

// Wrapping is how a payload is drawn: the text copied is each payload byte for byte, codes on
// lines of their own.
TEST(OcrQrLines, CopiedTextIsThePayloadWhole) {
  const PreparedImage img = prepared(200, 300);
  std::string url = "https://example.com/glimmet?q=\xE4\xBD\xA0\xE5\xA5\xBD";
  while (url.size() < 160) url += "&section=item-list/page_2";
  for (const std::string& payload :
       {url, std::string("WIFI:S:home;\nP:secret;\n\nend"), std::string("one\r\ntwo")}) {
    SCOPED_TRACE(payload);
    const OcrLayout layout = qr_lines(img, {{payload, box_at(img, 0, 10, 40, 40)}});
    ASSERT_GE(layout.lines.size(), 2u);
    EXPECT_EQ(layout.text(), payload);
  }
  const OcrLayout two = qr_lines(
      img, {{url, box_at(img, 0, 10, 40, 40)}, {"second\ncode", box_at(img, 0, 200, 40, 40)}});
  EXPECT_EQ(two.text(), url + "\nsecond\ncode");
}

// A tab is drawn up to four columns wide: a wrapped line holds no more columns with tabs than
// without, so none runs past the window, and the payload copies whole.
TEST(OcrQrLines, ATabCountsAsFourColumns) {
  const PreparedImage img = prepared(200, 300);
  const OcrLayout plain = qr_lines(img, {{std::string(200, 'x'), box_at(img, 0, 10, 40, 40)}});
  ASSERT_GE(plain.lines.size(), 2u);
  const std::size_t n = plain.lines[0].text.size();
  std::string payload;
  while (payload.size() < 120) payload += "col\t";
  const OcrLayout layout = qr_lines(img, {{payload, box_at(img, 0, 10, 40, 40)}});
  for (const OcrLine& line : layout.lines) {
    std::size_t columns = 0;
    for (const char c : line.text) columns += c == '\t' ? 4 : 1;
    EXPECT_LE(columns, n) << line.text;
  }
  EXPECT_EQ(layout.text(), payload);
}

TEST(OcrQrLines, CodesInReadingOrderAndLinesKeptInTheImage) {
  const PreparedImage img = prepared(400, 100);
  const OcrLayout layout =
      qr_lines(img, {{"right", box_at(img, 250, 10, 60, 60)},
                     {"low", box_at(img, 10, 60, 30, 30)},
                     {" \n ", box_at(img, 10, 0, 30, 30)},  // blank as a whole: skipped
                     {"left\nsecond\nthird\nfourth", box_at(img, 10, 10, 60, 60)}});
  std::vector<std::pair<std::string, float>> got;
  for (const auto& l : layout.lines) got.emplace_back(l.text, l.y);
  // Higher codes first, left before right at the same height; lines never below 100 − 22.
  const std::vector<std::pair<std::string, float>> want = {
      {"left", 10}, {"second", 36}, {"third", 62}, {"fourth", 78}, {"right", 10}, {"low", 60}};
  EXPECT_EQ(got, want);
}

TEST(OcrLayout, TextAndBlank) {
  EXPECT_EQ((OcrLayout{{{"a", 0, 0, 1, 1}, {"b", 0, 0, 1, 1}}}).text(), "a\nb");
  EXPECT_EQ(OcrLayout{}.text(), "");
  EXPECT_TRUE(OcrLayout{}.is_blank());
  EXPECT_TRUE((OcrLayout{{{" \t", 0, 0, 1, 1}, {"\xE3\x80\x80", 0, 0, 1, 1}}}).is_blank());
  EXPECT_FALSE((OcrLayout{{{" ", 0, 0, 1, 1}, {"x", 0, 0, 1, 1}}}).is_blank());
}

}  // namespace
}  // namespace vexil_capture::ocr_layout
