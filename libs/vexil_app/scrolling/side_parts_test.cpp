// A part beside the page kept once in the long image: which columns stay, and what stands beside
// the page's first screen, its fixed bottom band and the rows between.
#include "vexil_app/scrolling/side_parts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vexil_app::scrolling {
namespace {

TEST(ScrollSideParts, PartsWiderThanAScrollBarAreKept) {
  struct Case {
    Columns page;
    uint32_t frame_width;
    Columns want;
  } cases[] = {
      {{90, 600}, 600, {0, 600}},   // a list at the left
      {{90, 584}, 600, {0, 584}},   // ... and a scroll bar at the right, which stays out
      {{0, 584}, 600, {0, 584}},    // a scroll bar alone
      {{0, 500}, 600, {0, 600}},    // a panel at the right
      {{32, 568}, 600, {32, 568}},  // a border at either side as wide as the widest left out
      {{33, 600}, 600, {0, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.page.lo << ".." << c.page.hi);
    EXPECT_EQ(kept_columns(c.page, c.frame_width, 32), c.want);
  }
}

// One BGRA pixel, its three colour bytes from `v`.
void put(std::vector<uint8_t>& image, uint32_t width, uint32_t x, uint32_t y, uint8_t v) {
  uint8_t* p = image.data() + (size_t{y} * width + x) * 4;
  p[0] = v;
  p[1] = uint8_t(v + 1);
  p[2] = uint8_t(v + 2);
  p[3] = 255;
}

uint8_t at(const std::vector<uint8_t>& image, uint32_t width, uint32_t x, uint32_t y) {
  return image[(size_t{y} * width + x) * 4];
}

// A frame of 12 columns by 30 rows: a list in columns 0..3 (its names in rows 0..19, its blank
// rest 100, its sash in column 3), the page in 4..11; the page's last 4 rows a status line.
struct Frames {
  static constexpr uint32_t kW = 12, kH = 30, kBand = 4;
  static constexpr Columns kPage{4, 12};
  std::vector<uint8_t> first = std::vector<uint8_t>(size_t{kW} * kH * 4);
  Frames() {
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        uint8_t v = 0;
        if (x == 3)
          v = 50;  // the sash
        else if (x < 3)
          v = y < 20 ? uint8_t(150 + y) : 100;
        else
          v = y >= kH - kBand ? uint8_t(200 + x) : uint8_t(y * 3 + x);
        put(first, kW, x, y, v);
      }
  }
  // A long image of the page `rows` tall: the first frame's page rows, then rows of its own, and
  // the first frame's status line at its end unless `no_band`.
  std::vector<uint8_t> image(uint32_t rows, bool no_band) const {
    const uint32_t pw = kPage.count();
    std::vector<uint8_t> out(size_t{pw} * rows * 4);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < pw; ++x) {
        const bool band = !no_band && y >= rows - kBand;
        const uint32_t from = band ? kH - (rows - y) : y;
        if (from < kH - kBand || band)
          std::memcpy(out.data() + (size_t{y} * pw + x) * 4,
                      first.data() + (size_t{from} * kW + kPage.lo + x) * 4, 4);
        else
          put(out, pw, x, y, uint8_t(y * 7 + x));
      }
    return out;
  }
};

TEST(ScrollSideParts, TheListStandsBesideTheFirstScreenAndItsBandOnly) {
  const Frames f;
  for (const bool no_band : {false, true}) {
    SCOPED_TRACE(no_band ? "without a band" : "with a band");
    constexpr uint32_t kRows = 100;
    const auto page = f.image(kRows, no_band);
    const auto out =
        with_side_parts(page, kRows, f.first, Frames::kW, Frames::kH, Frames::kPage, {0, 12});
    ASSERT_EQ(out.size(), size_t{12} * kRows * 4);
    const uint32_t band = no_band ? 0 : Frames::kBand;
    for (uint32_t y = 0; y < kRows; ++y) {
      for (uint32_t x = 0; x < 8; ++x)
        ASSERT_EQ(at(out, 12, 4 + x, y), at(page, 8, x, y)) << x << "," << y;
      for (uint32_t x = 0; x < 4; ++x) {
        uint8_t want = 100;  // the list's blank rest, also where the sash stood
        if (y < Frames::kH - band)
          want = at(f.first, Frames::kW, x, y);
        else if (y >= kRows - band)
          want = at(f.first, Frames::kW, x, Frames::kH - (kRows - y));
        ASSERT_EQ(at(out, 12, x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(ScrollSideParts, ColumnsThatDoNotNestOrBuffersTooShortGiveNothing) {
  const Frames f;
  const auto page = f.image(60, false);
  EXPECT_TRUE(with_side_parts(page, 60, f.first, 12, 30, {4, 12}, {5, 12}).empty());
  EXPECT_TRUE(with_side_parts(page, 60, f.first, 12, 30, {4, 12}, {0, 13}).empty());
  EXPECT_TRUE(with_side_parts(page, 61, f.first, 12, 30, {4, 12}, {0, 12}).empty());
  EXPECT_TRUE(with_side_parts(page, 60, f.first, 12, 31, {4, 12}, {0, 12}).empty());
}

}  // namespace
}  // namespace vexil_app::scrolling
