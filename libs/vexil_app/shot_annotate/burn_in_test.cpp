#include "vexil_app/shot_annotate/burn_in.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_app/shot_annotate/region_filters.h"
#include "vexil_app/shot_annotate/watermark_burn.h"
#include "vexil_capture/testing/test_fonts.h"

namespace vexil_app::shot_annotate {
namespace {

using overlay::OverlayColor;
using overlay::OverlayLayer;
using overlay::OverlayMode;

std::vector<uint8_t> noise(uint32_t w, uint32_t h, uint32_t seed, uint8_t alpha = 7) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 4 == 3) ? alpha : static_cast<uint8_t>(rng());
  return px;
}

ShotLayer entry(OverlayMode mode, OverlayLayer l) {
  return ShotLayer{std::nullopt, std::move(l), mode};
}

ShotLayer spotlight() {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::highlight);  // circle 0.42, #243044, 0.36
  l.enabled = true;
  return entry(OverlayMode::highlight, l);
}

TEST(BurnIn, WithoutSpotlightUncoveredPixelsStayByteIdentical) {
  const auto input = noise(60, 40, 1);
  OverlayLayer box = OverlayLayer::for_mode(OverlayMode::box);
  box.size = 0.2f;
  const std::vector<ShotLayer> layers{entry(OverlayMode::box, box)};
  BlurCache cache;
  auto out = burn_in_scaled(input, 60, 40, layers, cache, 60, 40, 60);
  ASSERT_TRUE(out.ok());
  auto want = input;
  composite_layers_scaled(want, 60, 40, layers, 60, 40, 60);
  EXPECT_EQ(*out, want);
  EXPECT_TRUE(std::equal(out->begin(), out->begin() + 60 * 4 * 10, input.begin()));
  EXPECT_FALSE(cache.valid);
}

TEST(BurnIn, SpotlightDimsAndBlursAroundItsSharpInside) {
  // Uniform 100 with alpha 7 on 40 x 40: the blur keeps 100; dimming with #243044 at 0.36 gives
  // blue 0.36 x 68 + 0.64 x 100 = 88.48, green 81.28, red 76.96. The circle of 16.8 px around
  // the centre keeps the input with alpha 255.
  std::vector<uint8_t> input(40 * 40 * 4, 100);
  for (size_t i = 3; i < input.size(); i += 4) input[i] = 7;
  BlurCache cache;
  auto out = burn_in_scaled(input, 40, 40, std::vector<ShotLayer>{spotlight()}, cache, 40, 40, 40);
  ASSERT_TRUE(out.ok());
  auto px = [&](uint32_t x, uint32_t y) { return &(*out)[(y * 40 + x) * 4]; };
  EXPECT_EQ(px(2, 2)[0], 88);
  EXPECT_EQ(px(2, 2)[1], 81);
  EXPECT_EQ(px(2, 2)[2], 76);
  EXPECT_EQ(px(2, 2)[3], 255);
  EXPECT_EQ(px(20, 20)[0], 100);
  EXPECT_EQ(px(20, 20)[3], 255);
  EXPECT_EQ(px(12, 12)[0], 88);  // inside the box, outside the circle
}

TEST(BurnIn, BlurredOutsideMatchesTheBoxBlurAndBlackDimsWithTheDefault) {
  const auto input = noise(50, 50, 2);
  BlurCache cache;
  ShotLayer spot = spotlight();
  spot.layer.color = OverlayColor{0};
  auto out = burn_in_scaled(input, 50, 50, std::vector<ShotLayer>{spot}, cache, 50, 50, 50);
  ASSERT_TRUE(out.ok());
  auto blurred = input;
  box_blur_region(blurred, 50, 50, 4, {0, 0, 50, 50});  // round(50 / 90) raised to 4
  const uint8_t* b = &blurred[0];
  const uint8_t* o = &(*out)[0];
  EXPECT_EQ(o[0], static_cast<uint8_t>(0.36f * 0x44 + 0.64f * b[0]));
  EXPECT_EQ(o[2], static_cast<uint8_t>(0.36f * 0x24 + 0.64f * b[2]));
  EXPECT_TRUE(cache.valid);
  EXPECT_EQ(cache.radius, 4u);
  EXPECT_EQ(cache.blurred, blurred);
}

TEST(BurnIn, CacheIsReusedForTheSameImageOnly) {
  auto input = noise(50, 50, 3);
  const std::vector<ShotLayer> layers{spotlight()};
  BlurCache cache;
  auto first = burn_in_scaled(input, 50, 50, layers, cache, 50, 50, 50);
  const auto* blurred_data = cache.blurred.data();
  auto again = burn_in_scaled(input, 50, 50, layers, cache, 50, 50, 50);
  ASSERT_TRUE(first.ok() && again.ok());
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(cache.blurred.data(), blurred_data);  // not remade

  // The same buffer with new content: the base is blurred again.
  input[0] = static_cast<uint8_t>(input[0] + 100);
  auto changed = burn_in_scaled(input, 50, 50, layers, cache, 50, 50, 50);
  auto fresh_cache = BlurCache{};
  auto fresh = burn_in_scaled(input, 50, 50, layers, fresh_cache, 50, 50, 50);
  ASSERT_TRUE(changed.ok() && fresh.ok());
  EXPECT_EQ(*changed, *fresh);
  EXPECT_NE(*changed, *first);
}

TEST(BurnIn, SpotlightBlurRadiusFromTheLayerScalesWithTheOutput) {
  auto input = noise(80, 60, 4);
  ShotLayer spot = spotlight();
  spot.layer.content_mut().blur_radius = 5.0f;
  BlurCache cache;
  // Layout 80 x 60 (k 0.75) drawn at 160: sk 1.5, radius round(7.5) = 8.
  auto out = burn_in_scaled(input, 80, 60, std::vector<ShotLayer>{spot}, cache, 80, 60, 160);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(cache.radius, 8u);
}

TEST(BurnIn, RoundedRectangleSpotlightKeepsItsCornersDimmed) {
  std::vector<uint8_t> input(40 * 40 * 4, 100);
  ShotLayer spot = spotlight();
  spot.layer.shape = overlay::OverlayShape::square;
  spot.layer.round = 0.5f;
  spot.layer.size = 0.5f;  // 20 x 20 at (10, 10), corner radius 10
  BlurCache cache;
  auto out = burn_in_scaled(input, 40, 40, std::vector<ShotLayer>{spot}, cache, 40, 40, 40);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ((*out)[(10 * 40 + 10) * 4], 88);   // corner: outside the quarter disc
  EXPECT_EQ((*out)[(20 * 40 + 10) * 4], 100);  // left edge middle: inside
  EXPECT_EQ((*out)[(10 * 40 + 20) * 4], 100);
}

TEST(BurnIn, EmptyOrShortInputIsCopied) {
  BlurCache cache;
  std::vector<uint8_t> short_buf(10, 9);
  auto out = burn_in_scaled(short_buf, 4, 4, std::vector<ShotLayer>{spotlight()}, cache, 4, 4, 4);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, short_buf);
}

// In place the picture becomes what the copying burn-in gives, spotlight or not, and a short
// buffer stays as it was.
TEST(BurnIn, InPlaceGivesWhatTheCopyGives) {
  OverlayLayer box = OverlayLayer::for_mode(OverlayMode::box);
  box.size = 0.2f;
  const std::vector<std::vector<ShotLayer>> cases{
      {}, {entry(OverlayMode::box, box)}, {spotlight(), entry(OverlayMode::box, box)}};
  for (const auto& layers : cases) {
    SCOPED_TRACE(layers.size());
    const auto input = noise(60, 40, 3, 255);
    BlurCache copying, in_place;
    auto want = burn_in_scaled(input, 60, 40, layers, copying, 60, 40, 120);
    ASSERT_TRUE(want.ok());
    auto pixels = input;
    ASSERT_TRUE(burn_in_place(pixels, 60, 40, layers, in_place, 60, 40, 120));
    EXPECT_EQ(pixels, *want);
  }
  std::vector<uint8_t> short_buf(10, 9);
  BlurCache cache;
  EXPECT_TRUE(burn_in_place(short_buf, 4, 4, std::vector<ShotLayer>{spotlight()}, cache, 4, 4, 4));
  EXPECT_EQ(short_buf, std::vector<uint8_t>(10, 9));
}

class BurnWatermark : public ::testing::Test {
 protected:
  void SetUp() override { vexil_capture::testing::pin_test_fonts(); }
};

TEST_F(BurnWatermark, BlankTextDrawsNothingAndDigitalOnlyTouchesLowBits) {
  const auto input = noise(100, 80, 5);
  shot_watermark::ShotWatermark w;
  w.text = "   ";
  auto px = input;
  burn_watermark(px, 100, 80, w);
  EXPECT_EQ(px, input);

  w.text = " mine ";
  w.digital = true;
  burn_watermark(px, 100, 80, w);
  auto want = input;
  shot_watermark::embed_lsb_watermark(want, 100, 80, "mine");
  EXPECT_EQ(px, want);
  for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(px[i] >> 1, input[i] >> 1);
}

TEST_F(BurnWatermark, BottomRightCornerSixteenPixelsFromTheEdges) {
  std::vector<uint8_t> px(1000 * 800 * 4, 0);
  shot_watermark::ShotWatermark w;
  w.text = "Glimmet";
  w.anchor = shot_watermark::WatermarkAnchor::BottomRight;
  w.spacing = 0;
  w.angle = 0;
  w.opacity = 1;
  burn_watermark(px, 1000, 800, w);
  uint32_t max_x = 0, max_y = 0, min_x = 1000;
  for (uint32_t y = 0; y < 800; ++y)
    for (uint32_t x = 0; x < 1000; ++x)
      if (px[(y * 1000 + x) * 4 + 3] == 255) {
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
        min_x = std::min(min_x, x);
      }
  // The trimmed bitmap ends at 984 x 784 and keeps one transparent pixel of margin.
  EXPECT_EQ(max_x, 982u);
  EXPECT_EQ(max_y, 782u);
  EXPECT_LT(min_x, 900u);
}

TEST_F(BurnWatermark, TiledWatermarkCoversTheWholeShot) {
  std::vector<uint8_t> px(400 * 300 * 4, 0);
  shot_watermark::ShotWatermark w;
  w.text = "draft";
  burn_watermark(px, 400, 300, w);
  auto any_in = [&](uint32_t x0, uint32_t y0) {
    for (uint32_t y = y0; y < y0 + 150; ++y)
      for (uint32_t x = x0; x < x0 + 200; ++x)
        if (px[(y * 400 + x) * 4 + 3] == 255) return true;
    return false;
  };
  EXPECT_TRUE(any_in(0, 0));
  EXPECT_TRUE(any_in(200, 0));
  EXPECT_TRUE(any_in(0, 150));
  EXPECT_TRUE(any_in(200, 150));
}

}  // namespace
}  // namespace vexil_app::shot_annotate
