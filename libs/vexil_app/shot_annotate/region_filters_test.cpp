#include "vexil_app/shot_annotate/region_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "vexil_app/shot_annotate/box_blur.h"
#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/testing/test_canvas.h"

namespace vexil_app::shot_annotate {
namespace {
namespace region_filters_test {

// Opaque unless a test says otherwise.
struct Img : testing::TestCanvas {
  Img(uint32_t w_, uint32_t h_, uint8_t v = 0, uint8_t alpha = 255)
      : TestCanvas(w_, h_, v, alpha) {}
};

Img random_image(uint32_t w, uint32_t h, uint32_t seed) {
  Img img(w, h);
  std::mt19937 rng(seed);
  for (auto& v : img.px) v = static_cast<uint8_t>(rng());
  return img;
}

// The blur as plainly stated: per line, prefix sums of each channel, then each pixel the
// truncated mean of its window, which shrinks at the region's edges.
void reference_blur(Img& img, uint32_t r, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  auto pass = [&](bool horizontal) {
    uint32_t lines = horizontal ? y1 - y0 : x1 - x0;
    uint32_t n = horizontal ? x1 - x0 : y1 - y0;
    for (uint32_t l = 0; l < lines; ++l) {
      auto px = [&](uint32_t i) {
        return horizontal ? img.at(x0 + i, y0 + l) : img.at(x0 + l, y0 + i);
      };
      for (int c = 0; c < 3; ++c) {
        std::vector<uint32_t> sum(n + 1, 0);
        for (uint32_t i = 0; i < n; ++i) sum[i + 1] = sum[i] + px(i)[c];
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t lo = i > r ? i - r : 0;
          uint32_t hi = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{i} + r + 1, n));
          px(i)[c] = static_cast<uint8_t>((sum[hi] - sum[lo]) / (hi - lo));
        }
      }
    }
  };
  for (int round = 0; round < 2; ++round) {
    pass(true);
    pass(false);
  }
}

TEST(TruncDiv, MatchesIntegerDivisionForEveryChannelSum) {
  for (uint32_t d = 1; d <= 300; ++d) {
    pixel_ops::TruncDiv div(d);
    for (uint32_t x = 0; x <= 255 * d; ++x) ASSERT_EQ(div(x), x / d) << x << " / " << d;
  }
  std::mt19937 rng(7);
  for (uint32_t d : {1023u, 2047u, 4095u, 4096u, 4097u, 10000u}) {
    pixel_ops::TruncDiv div(d);
    for (int k = 0; k < 200000; ++k) {
      uint32_t x = rng() % (255 * d + 1);
      ASSERT_EQ(div(x), x / d) << x << " / " << d;
    }
    for (uint32_t q = 0; q <= 255; ++q)  // exact multiples and their neighbours
      for (uint32_t x : {q * d, q * d + d - 1}) ASSERT_EQ(div(x), x / d);
  }
}

TEST(BoxBlurRegion, FirstHorizontalPass) {
  Img img(3, 1);
  img.b(1, 0) = 90;
  auto c = pixel_ops::make_canvas(img.span(), 3, 1);
  box_blur::horizontal_pass(c, pixel_ops::filter_region(c, 0, 0, 3, 1), 1);
  EXPECT_EQ(img.b(0, 0), 45);  // (0 + 90) / 2
  EXPECT_EQ(img.b(1, 0), 30);  // (0 + 90 + 0) / 3
  EXPECT_EQ(img.b(2, 0), 45);
}

TEST(BoxBlurRegion, SingleRowTwoRounds) {
  // Round one's horizontal pass turns 0, 90, 0 into 45, 30, 45; the vertical pass over a single
  // row changes nothing; round two gives 75/2, 120/3, 75/2.
  Img img(3, 1);
  img.b(1, 0) = 90;
  box_blur_region(img.span(), 3, 1, 1, {0, 0, 3, 1});
  EXPECT_EQ(img.b(0, 0), 37);
  EXPECT_EQ(img.b(1, 0), 40);
  EXPECT_EQ(img.b(2, 0), 37);
}

TEST(BoxBlurRegion, RegionInsideImageIgnoresAndKeepsOutsidePixels) {
  // A 3x3 region with a bright centre inside a 5x5 image whose border is 200.
  Img img(5, 5, 200, 9);
  for (uint32_t y = 1; y < 4; ++y)
    for (uint32_t x = 1; x < 4; ++x) img.at(x, y)[0] = img.at(x, y)[1] = img.at(x, y)[2] = 0;
  img.b(2, 2) = 90;
  Img before = img;
  box_blur_region(img.span(), 5, 5, 1, {1, 1, 3, 3});
  const uint8_t want[3][3] = {{15, 16, 15}, {16, 17, 16}, {15, 16, 15}};
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 5; ++x) {
      bool inside = x >= 1 && x < 4 && y >= 1 && y < 4;
      if (inside) {
        EXPECT_EQ(img.b(x, y), want[y - 1][x - 1]) << x << "," << y;
        EXPECT_EQ(img.at(x, y)[1], 0);
        EXPECT_EQ(img.at(x, y)[3], 9) << "alpha unchanged";
      } else {
        EXPECT_TRUE(std::equal(img.at(x, y), img.at(x, y) + 4, before.at(x, y)));
      }
    }
  }
}

TEST(BoxBlurRegion, MatchesReferenceForManyRadiiAndShapes) {
  struct Case {
    uint32_t w, h;
    PixelBox box;
    uint32_t r;
    uint32_t x0, x1, y0, y1;  // the clipped region
  };
  const Case cases[] = {
      {40, 30, {0, 0, 40, 30}, 1, 0, 40, 0, 30},
      {40, 30, {3.5f, 2.2f, 20, 11}, 4, 3, 24, 2, 14},
      {40, 30, {-5, -5, 20, 100}, 7, 0, 15, 0, 30},     // clipped by the image
      {150, 20, {0, 0, 150, 20}, 64, 0, 150, 0, 20},    // radius wider than a column
      {70, 70, {1, 1, 67, 66}, 200, 1, 68, 1, 67},      // radius wider than the region
      {130, 9, {0, 0, 130, 9}, 33, 0, 130, 0, 9},       // width not a multiple of 4
      {301, 12, {0.5f, 0, 300, 12}, 5, 0, 301, 0, 12},  // columns in two strips
      {5000, 3, {0, 0, 5000, 3}, 2500, 0, 5000, 0, 3},  // windows past the float divisor
      {3, 5000, {0, 0, 3, 5000}, 2100, 0, 3, 0, 5000},
  };
  for (const auto& c : cases) {
    Img img = random_image(c.w, c.h, c.r * 31 + c.w);
    Img want = img;
    reference_blur(want, c.r, c.x0, c.x1, c.y0, c.y1);
    box_blur_region(img.span(), c.w, c.h, c.r, c.box);
    EXPECT_EQ(img.px, want.px) << "radius " << c.r << " on " << c.w << "x" << c.h;
  }
}

TEST(BoxBlurRegion, NothingChangesForRadiusZeroEmptyRegionOrOnePixel) {
  Img img = random_image(8, 8, 3);
  Img before = img;
  box_blur_region(img.span(), 8, 8, 0, {0, 0, 8, 8});
  box_blur_region(img.span(), 8, 8, 3, {9, 0, 4, 4});
  box_blur_region(img.span(), 8, 8, 3, {2, 2, 0, 0});
  box_blur_region(img.span(), 8, 8, 3, {2, 2, 1, 1});
  box_blur_region(img.span(), 8, 8, 3, {NAN, 2, 4, 4});
  EXPECT_EQ(img.px, before.px);
}

TEST(RegionAverage, TruncatesAndGivesBlackForEmptyRange) {
  Img img(2, 1);
  img.at(0, 0)[0] = 1;
  img.at(1, 0)[0] = 2;
  img.at(0, 0)[2] = 255;
  img.at(1, 0)[2] = 254;
  auto m = region_average(img.px, 2, 1, 0, 2, 0, 1);
  EXPECT_EQ(m, (std::array<uint8_t, 3>{1, 0, 254}));
  EXPECT_EQ(region_average(img.px, 2, 1, 1, 1, 0, 1), (std::array<uint8_t, 3>{0, 0, 0}));
}

// Each cell of the expected partition holds one value: checks a mosaic's cell layout from an
// image whose pixels all differ.
void expect_cells(Img& img, uint32_t x0, uint32_t y0, const std::vector<std::vector<int>>& ids) {
  for (size_t y = 0; y < ids.size(); ++y)
    for (size_t x = 0; x < ids[y].size(); ++x)
      for (size_t y2 = 0; y2 < ids.size(); ++y2)
        for (size_t x2 = 0; x2 < ids[y2].size(); ++x2)
          if (ids[y][x] == ids[y2][x2]) {
            ASSERT_EQ(img.b(x0 + x, y0 + y), img.b(x0 + x2, y0 + y2))
                << "(" << x << "," << y << ") vs (" << x2 << "," << y2 << ")";
          }
}

Img counting_image(uint32_t w, uint32_t h) {
  Img img(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) img.b(x, y) = static_cast<uint8_t>(y * w + x);
  return img;
}

TEST(MosaicClassic, CellOneUsesCellsOfTwoAndClipsLastColumn) {
  // 5x2 region, cell 1 -> 2: cells [0,2) [2,4) [4,5).
  Img img = counting_image(5, 2);
  mosaic_classic(img.span(), 5, 2, 1, {0, 0, 5, 2});
  // means: (0+1+5+6)/4 = 3, (2+3+7+8)/4 = 5, (4+9)/2 = 6
  const uint8_t want[2][5] = {{3, 3, 5, 5, 6}, {3, 3, 5, 5, 6}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(img.b(x, y), want[y][x]) << x << "," << y;
}

TEST(MosaicStripes, BandsSpanTheRegionWidth) {
  Img img = counting_image(4, 5);
  mosaic_stripes(img.span(), 4, 5, 2, {0, 0, 4, 5});
  // bands rows 0-1: mean of 0..7 = 3; rows 2-3: mean of 8..15 = 11; row 4: mean 16..19 = 17
  const uint8_t want[5] = {3, 3, 11, 11, 17};
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(img.b(x, y), want[y]);
}

TEST(MosaicBrick, OddRowsStartWithHalfCell) {
  Img img = counting_image(8, 8);
  mosaic_brick(img.span(), 8, 8, 4, {0, 0, 8, 8});
  expect_cells(img, 0, 0,
               {{0, 0, 0, 0, 1, 1, 1, 1},
                {0, 0, 0, 0, 1, 1, 1, 1},
                {0, 0, 0, 0, 1, 1, 1, 1},
                {0, 0, 0, 0, 1, 1, 1, 1},
                {2, 2, 3, 3, 3, 3, 4, 4},
                {2, 2, 3, 3, 3, 3, 4, 4},
                {2, 2, 3, 3, 3, 3, 4, 4},
                {2, 2, 3, 3, 3, 3, 4, 4}});
  // The half cell at the left of row 1 holds its own mean: columns 0-1 of rows 4-7.
  uint32_t sum = 0;
  for (uint32_t y = 4; y < 8; ++y) sum += y * 8 + 0 + y * 8 + 1;
  EXPECT_EQ(img.b(0, 4), sum / 8);
  EXPECT_NE(img.b(1, 4), img.b(2, 4));
}

TEST(MosaicFrost, SameImageSamePictureAndBrightnessOffsetPerCell) {
  Img a = random_image(30, 20, 11);
  Img b = a;
  Img plain = a;
  mosaic_frost(a.span(), 30, 20, 5, {2, 1, 25, 17});
  mosaic_frost(b.span(), 30, 20, 5, {2, 1, 25, 17});
  EXPECT_EQ(a.px, b.px);
  mosaic_classic(plain.span(), 30, 20, 5, {2, 1, 25, 17});
  // Every cell differs from the classic mean by one offset in [-36, 36] on all three channels
  // (unless clamped), and the cells do not all share it.
  bool varied = false;
  int first = 1000;
  for (uint32_t y = 1; y < 18; ++y) {
    for (uint32_t x = 2; x < 27; ++x) {
      int m = plain.b(x, y), f = a.b(x, y);
      if (m > 36 && m < 219) {
        EXPECT_LE(std::abs(f - m), 36);
        if (first == 1000) first = f - m;
        varied |= (f - m) != first;
      }
    }
  }
  EXPECT_TRUE(varied);
  // Outside the region nothing changed.
  EXPECT_TRUE(std::equal(a.at(0, 0), a.at(0, 0) + 8, plain.at(0, 0)));
  EXPECT_EQ(a.b(27, 5), plain.b(27, 5));
}

TEST(MosaicDots, DotOfTheCellMeanOverItsLightenedMean) {
  // One 4x4 cell (cell 4): mean 160 / 16 = 10, dot radius 1.44 around (2, 2). Between the dots
  // the cell is its mean lightened halfway to white (10 + 245 / 2 = 132): nothing of the picture
  // is left there.
  Img img(4, 4, 0, 7);
  img.b(1, 1) = 160;
  mosaic_dots(img.span(), 4, 4, 3, {0, 0, 4, 4});
  EXPECT_EQ(img.b(1, 1), 10);  // distance 0.71: full coverage
  EXPECT_EQ(img.at(1, 1)[3], 255);
  EXPECT_NEAR(img.b(0, 1), 132 - 0.359 * 122, 1.5);  // distance 1.58: coverage 0.359
  EXPECT_EQ(img.b(0, 0), 132);                       // distance 2.12: the backdrop, alpha untouched
  EXPECT_EQ(img.at(0, 0)[3], 7);
  EXPECT_EQ(img.at(0, 0)[1], 127);  // green and red: mean 0 lightened
  EXPECT_EQ(img.at(0, 0)[2], 127);
}

TEST(ShuffleTiles, PermutesPixelsInsideTheRegionOnly) {
  Img img = random_image(40, 30, 5);
  Img before = img;
  shuffle_tiles(img.span(), 40, 30, 6, {3, 2, 31, 25});
  EXPECT_NE(img.px, before.px);
  std::vector<uint32_t> got, want;
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 40; ++x) {
      uint32_t v, u;
      std::memcpy(&v, img.at(x, y), 4);
      std::memcpy(&u, before.at(x, y), 4);
      if (x >= 3 && x < 34 && y >= 2 && y < 27) {
        got.push_back(v);
        want.push_back(u);
      } else {
        EXPECT_EQ(v, u);
      }
    }
  }
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  Img again = before;
  shuffle_tiles(again.span(), 40, 30, 6, {3, 2, 31, 25});
  EXPECT_EQ(again.px, img.px);
}

// The row wash keeps nothing of where things were along a row: within a cell every pixel is
// alike, along a row the cells differ only by their fixed shift (at most 12 either way from the
// row's mean), and nothing outside the region changes.
TEST(WashRows, EachRowBecomesItsMeanShiftedPerCell) {
  Img img = random_image(60, 20, 9);
  const Img before = img;
  wash_rows(img.span(), 60, 20, 8, {4, 3, 48, 12});
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 60; ++x) {
      const bool inside = x >= 4 && x < 52 && y >= 3 && y < 15;
      if (!inside) {
        EXPECT_EQ(std::memcmp(img.at(x, y), before.at(x, y), 4), 0) << x << "," << y;
        continue;
      }
      const auto mean = region_average(before.px, 60, 20, 4, 52, y, y + 1);
      const uint32_t cell_x = 4 + (x - 4) / 8 * 8;
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(img.at(x, y)[c], img.at(cell_x, y)[c]);
        EXPECT_LE(std::abs(int(img.at(x, y)[c]) - int(mean[size_t(c)])), 12) << x << "," << y;
      }
      EXPECT_EQ(img.at(x, y)[3], before.at(x, y)[3]);
    }
}

TEST(ShuffleTiles, RegionSmallerThanOneTileSwapsNothing) {
  Img img = random_image(10, 10, 8);
  Img before = img;
  shuffle_tiles(img.span(), 10, 10, 12, {0, 0, 10, 10});
  shuffle_tiles(img.span(), 10, 10, 0, {0, 0, 10, 10});
  EXPECT_EQ(img.px, before.px);
}

TEST(RegionFilters, ShortBufferTouchesOnlyWholeRows) {
  Img img = random_image(6, 6, 9);
  std::vector<uint8_t> buf(img.px.begin(), img.px.begin() + 6 * 4 * 3 + 8);  // 3 rows + 2 px
  std::vector<uint8_t> tail(buf.end() - 8, buf.end());
  box_blur_region(buf, 6, 6, 2, {0, 0, 6, 6});
  mosaic_classic(buf, 6, 6, 4, {0, 0, 6, 6});
  mosaic_dots(buf, 6, 6, 4, {0, 0, 6, 6});
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), buf.end() - 8));
}

}  // namespace region_filters_test
}  // namespace
}  // namespace vexil_app::shot_annotate
