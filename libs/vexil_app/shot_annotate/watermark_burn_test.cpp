#include "vexil_app/shot_annotate/watermark_burn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vexil_app::shot_annotate {
namespace {

using shot_watermark::ShotWatermark;

bgra::Image solid_bitmap(uint32_t w, uint32_t h, uint8_t alpha) {
  bgra::Image img{std::vector<uint8_t>(size_t{w} * h * 4, 0), w, h};
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    img.pixels[i] = alpha;  // premultiplied white at `alpha`
    img.pixels[i + 1] = alpha;
    img.pixels[i + 2] = alpha;
    img.pixels[i + 3] = alpha;
  }
  return img;
}

TEST(WatermarkLayout, SizesAngleOpacityAndCornerMargin) {
  ShotWatermark w;  // size 0.38, opacity 0.22, spacing 0.55, angle -28
  auto l = watermark_layout(1000, 800, w);
  EXPECT_FLOAT_EQ(l.font_px, 43.2f);  // 800 x (0.016 + 0.038)
  EXPECT_FLOAT_EQ(l.opacity, 0.22f);
  EXPECT_FLOAT_EQ(l.angle_rad, -28.0f * std::numbers::pi_v<float> / 180.0f);
  w.size = 0;
  EXPECT_FLOAT_EQ(watermark_layout(400, 400, w).font_px, 10.0f);  // 6.4, raised to 10
  w.size = 5;
  EXPECT_FLOAT_EQ(watermark_layout(4000, 3000, w).font_px, 280.0f);  // 348 lowered
  w.angle = 90;
  w.opacity = 0;
  l = watermark_layout(1000, 800, w);
  EXPECT_FLOAT_EQ(l.angle_rad, std::numbers::pi_v<float> / 3.0f);
  EXPECT_FLOAT_EQ(l.opacity, 0.05f);
  w.spacing = 0;
  EXPECT_FLOAT_EQ(watermark_layout(1000, 800, w).corner_margin, 16.0f);
  w.spacing = 1;  // min(800 x 0.28 + 16, 800 x 0.38)
  EXPECT_FLOAT_EQ(watermark_layout(1000, 800, w).corner_margin, 240.0f);
  w.spacing = NAN;
  EXPECT_FLOAT_EQ(watermark_layout(1000, 800, w).spacing, 0.0f);
}

TEST(RotateWatermarkBitmap, SmallAnglesKeepTheBitmapQuarterTurnsSwapItsSides) {
  bgra::Image bm = solid_bitmap(4, 2, 255);
  auto same = rotate_watermark_bitmap(bm, 0.005f);
  EXPECT_FALSE(same.turned);
  EXPECT_EQ(same.image.pixels, bm.pixels);
  EXPECT_EQ(watermark_corner_point(same, {4, 2}), (PixelPoint{4, 2}));

  auto quarter = rotate_watermark_bitmap(bm, std::numbers::pi_v<float> / 2);
  EXPECT_TRUE(quarter.turned);
  EXPECT_EQ(quarter.image.width, 2u);
  EXPECT_EQ(quarter.image.height, 4u);
  EXPECT_NEAR(quarter.offset.x, 1, 1e-5);
  EXPECT_NEAR(quarter.offset.y, -1, 1e-5);
  // The unturned top-left corner lands at the turned bitmap's top right.
  auto p = watermark_corner_point(quarter, {0, 0});
  EXPECT_NEAR(p.x, 2, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
}

TEST(RotateWatermarkBitmap, TurnedInkKeepsItsAreaAndFaintPixelsAreDropped) {
  // 40 x 10 opaque, turned 30 degrees: the bounding box is 40 cos 30 + 10 sin 30 = 39.6 by
  // 40 sin 30 + 10 cos 30 = 28.7; the corners of the new bitmap lie outside the turned text.
  auto t = rotate_watermark_bitmap(solid_bitmap(40, 10, 255), std::numbers::pi_v<float> / 6);
  EXPECT_EQ(t.image.width, 40u);
  EXPECT_EQ(t.image.height, 29u);
  auto alpha = [&](uint32_t x, uint32_t y) {
    return t.image.pixels[(y * t.image.width + x) * 4 + 3];
  };
  EXPECT_EQ(alpha(20, 14), 255);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(39, 28), 0);
  int inked = 0;
  for (size_t i = 3; i < t.image.pixels.size(); i += 4) inked += t.image.pixels[i] == 255;
  EXPECT_NEAR(inked, 400, 30);

  auto faint = rotate_watermark_bitmap(solid_bitmap(40, 10, 7), std::numbers::pi_v<float> / 6);
  for (size_t i = 3; i < faint.image.pixels.size(); i += 4) ASSERT_EQ(faint.image.pixels[i], 0);
}

TEST(TileWatermark, GridCentredOnTheImage) {
  // A 2 x 2 opaque bitmap with spacing 0: steps (max(2, 2.7) x 1.18, 2.7 x 1.28); the tile at
  // (0, 0) puts the text's centre (1, 1) on the image centre (20, 15).
  std::vector<uint8_t> px(40 * 30 * 4, 0);
  TurnedBitmap bm = rotate_watermark_bitmap(solid_bitmap(2, 2, 255), 0);
  tile_watermark(px, 40, 30, bm, 2, 2, 1.0f, 0.0f);
  auto at = [&](uint32_t x, uint32_t y) { return px[(y * 40 + x) * 4 + 3]; };
  EXPECT_EQ(at(19, 14), 255);
  EXPECT_EQ(at(20, 15), 255);
  EXPECT_EQ(at(21, 15), 0);
  // Next column: step 3.186 -> centre 23.19, bitmap at round(22.19) = 22.
  EXPECT_EQ(at(22, 14), 255);
  EXPECT_EQ(at(23, 15), 255);
}

TEST(TileWatermark, NeverMoreThan2500Tiles) {
  // One opaque pixel as the text: the smallest steps would give over a million tiles.
  const uint32_t n = 2000;
  std::vector<uint8_t> px(size_t{n} * n * 4, 0);
  TurnedBitmap bm = rotate_watermark_bitmap(solid_bitmap(1, 1, 255), 0);
  tile_watermark(px, n, n, bm, 1, 1, 1.0f, 0.0f);
  size_t tiles = 0;
  for (size_t i = 3; i < px.size(); i += 4) tiles += px[i] != 0;
  EXPECT_LE(tiles, 2500u);
  EXPECT_GE(tiles, 2000u);
}

}  // namespace
}  // namespace vexil_app::shot_annotate
