// Where the loupe and the colour chip go, what the loupe samples and how long "Copied" shows.
#include "vexil_ui/windows/screenshots/area_picker/panel/loupe.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::area_picker::panel {
namespace {
namespace loupe_test {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A checkerboard of 1-pixel squares: black where x + y is even, white elsewhere.
Still checkerboard(uint32_t w, uint32_t h, double scale = 1) {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      uint8_t* p = &(*pixels)[(size_t(y) * w + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  return Still{pixels, w, h, scale};
}

TEST(PickerLoupe, PlacementBesideThePointer) {
  const float W = 1920, H = 1080;
  struct Case {
    float px, py, left, top;
  };
  const Case cases[] = {
      {W - 150, 500, W - 150 - 168, 520},  // too near the right: to the left
      {W - 177, 500, W - 177 + 20, 520},   // just fits on the right
      {500, H - 10, 520, H - 10 - 206},    // near the bottom: above
      {0, 0, 20, 20},
      {100, 100, 120, 120},
  };
  for (const Case& c : cases) {
    const PointF at = loupe_origin(c.px, c.py, W, H);
    EXPECT_FLOAT_EQ(at.x, c.left) << c.px;
    EXPECT_FLOAT_EQ(at.y, c.top) << c.py;
  }
  // On a panel too small for either side the top-left corner stays 4 inside.
  const PointF tiny = loupe_origin(10, 10, 100, 100);
  EXPECT_FLOAT_EQ(tiny.x, 4);
  EXPECT_FLOAT_EQ(tiny.y, 4);
}

TEST(PickerLoupe, NearestNeighbourSamplesOfACheckerboard) {
  PickerState s;
  s.still = checkerboard(200, 100);
  const auto source = loupe_source(s, 100, 50, 200, 100);
  ASSERT_TRUE(source);
  EXPECT_EQ(*source, (LoupeSource{88, 38, 24}));
  const auto samples = loupe_samples(*s.still, *source);
  ASSERT_EQ(samples.size(), 120u * 120 * 4);
  // 24 pixels over 120: every source pixel is 5 × 5; (88 + 38) is even, so black first.
  for (int j : {0, 4, 5, 62, 119})
    for (int i : {0, 4, 5, 60, 119}) {
      const bool white = (88 + i / 5 + 38 + j / 5) % 2;
      EXPECT_EQ(samples[(size_t(j) * 120 + i) * 4], white ? 255 : 0) << i << "," << j;
    }
}

TEST(PickerLoupe, TwoTimesStillSamplesFortyEightPixelsAndShowsPoints) {
  PickerState s;
  s.still = checkerboard(400, 200, 2);  // 200 × 100 points
  s.origin_x = 1920;
  s.origin_y = 10;
  const auto source = loupe_source(s, 100, 50, 200, 100);
  ASSERT_TRUE(source);
  EXPECT_DOUBLE_EQ(source->side, 48);
  EXPECT_EQ(global_point(s, 100.4f, 50.5f, 200, 100), (std::pair<int64_t, int64_t>{2020, 61}));
}

TEST(PickerLoupe, EdgesSampleTheLastColumnAndRow) {
  PickerState s;
  s.still = checkerboard(200, 100);
  const auto source = loupe_source(s, 199.9f, 99.9f, 200, 100);
  ASSERT_TRUE(source);
  EXPECT_DOUBLE_EQ(source->left, 176);
  EXPECT_DOUBLE_EQ(source->top, 76);
  const auto samples = loupe_samples(*s.still, *source);
  // The bottom-right sample is pixel (199, 99): even sum, black; its left neighbour is white.
  EXPECT_EQ(samples[(size_t(119) * 120 + 119) * 4], 0);
  EXPECT_EQ(samples[(size_t(119) * 120 + 114) * 4], 255);
  // Outside the panel or without a usable still: no loupe.
  EXPECT_FALSE(loupe_source(s, 200, 50, 200, 100));
  EXPECT_FALSE(loupe_source(s, -1, 50, 200, 100));
  s.still = checkerboard(1, 100);
  EXPECT_FALSE(loupe_source(s, 0, 50, 200, 100));
}

TEST(PickerChip, PlacementBesideTheSelection) {
  const float W = 1920, H = 1080;
  // Room above: 30 above the selection, right-aligned to it.
  PointF at = chip_origin({500, 300, 400, 300}, W, H);
  EXPECT_FLOAT_EQ(at.x, 768);
  EXPECT_FLOAT_EQ(at.y, 270);
  // A selection at the top: 6 below it.
  at = chip_origin({500, 0, 400, 300}, W, H);
  EXPECT_FLOAT_EQ(at.y, 306);
  // Full height: min(max(y − 30, 4), H − 28) = 4.
  at = chip_origin({0, 0, W, H}, W, H);
  EXPECT_FLOAT_EQ(at.y, 4);
  EXPECT_FLOAT_EQ(at.x, W - 132);
  // Narrow selection at the left edge: kept 4 inside.
  EXPECT_FLOAT_EQ(chip_origin({0, 300, 20, 20}, W, H).x, 4);
}

TEST(PickerChip, CopiedShowsForLessThanOnePointTwoSeconds) {
  const Clock::time_point copied{std::chrono::seconds(100)};
  EXPECT_TRUE(copied_recently(copied, copied + milliseconds(1190)));
  EXPECT_FALSE(copied_recently(copied, copied + milliseconds(1200)));
  EXPECT_TRUE(copied_recently(copied, copied - milliseconds(5)));  // a clock behind the copy
  EXPECT_FALSE(copied_recently(std::nullopt, copied));
}

}  // namespace loupe_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::panel
