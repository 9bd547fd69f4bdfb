// The composition through the still renderer on Mesa's software renderer: canvas sizes, rounded
// canvas corners, the cropped border, the card's pixels and the bake cache.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vexil_app/shot_background/compose.h"

namespace vexil_app::shot_background {
namespace {

using shot_package::BackgroundFill;
using shot_package::BackgroundStyle;

class ComposeGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
};

std::vector<uint8_t> solid(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> out(size_t{w} * h * 4);
  for (size_t i = 0; i < out.size(); i += 4)
    out[i] = b, out[i + 1] = g, out[i + 2] = r, out[i + 3] = 255;
  return out;
}

const uint8_t* at(const ComposedShot& shot, uint32_t x, uint32_t y) {
  return shot.pixels.data() + (size_t{y} * shot.width + x) * 4;
}

BackgroundStyle solid_style(float padding) {
  BackgroundStyle style;
  style.fill = BackgroundFill::Solid;
  style.color = "#204060";
  style.padding = padding;
  return style;
}

TEST_F(ComposeGl, CanvasSizesAndTheCard) {
  const auto shot = solid(1000, 500, 0, 200, 0);
  const auto padded =
      compose_background(shot, 1000, 500, solid_style(0.25f), std::nullopt, std::nullopt);
  ASSERT_TRUE(padded) << padded.error();
  EXPECT_EQ(padded->width, 2000u);
  EXPECT_EQ(padded->height, 1000u);
  EXPECT_EQ(padded->pixels.size(), size_t{2000} * 1000 * 4);
  const uint8_t* corner = at(*padded, 5, 5);
  EXPECT_NEAR(corner[2], 0x20, 2);
  EXPECT_NEAR(corner[0], 0x60, 2);
  const uint8_t* centre = at(*padded, 1000, 500);
  EXPECT_NEAR(centre[1], 200, 2);
  EXPECT_NEAR(padded->x, 0.25f, 0.01f);
  EXPECT_NEAR(padded->w, 0.5f, 0.01f);

  const auto wide = solid(3000, 1500, 0, 200, 0);
  const auto fixed =
      compose_background(wide, 3000, 1500, solid_style(0), OutSize{1920, 0}, std::nullopt);
  ASSERT_TRUE(fixed) << fixed.error();
  EXPECT_EQ(fixed->width, 1920u);
  EXPECT_EQ(fixed->height, 960u);
}

TEST_F(ComposeGl, CanvasRadiusGrowsWithTheCanvas) {
  BackgroundStyle style = solid_style(0);
  style.canvas_radius = 100;
  for (auto [side, radius] : {std::pair{1600u, 48u}, {3200u, 96u}}) {
    const auto shot = solid(side, 100, 0, 200, 0);
    const auto composed =
        compose_background(shot, side, 100, style, OutSize{side, side}, std::nullopt);
    ASSERT_TRUE(composed) << composed.error();
    // Along the diagonal the rounded corner is cut up to r (1 - 1/sqrt 2).
    const uint32_t inside = static_cast<uint32_t>(static_cast<float>(radius) * 0.29f) + 1;
    const uint32_t cut = static_cast<uint32_t>(static_cast<float>(radius) * 0.29f) - 2;
    EXPECT_EQ(at(*composed, cut, cut)[3], 0) << side;
    EXPECT_EQ(at(*composed, inside, inside)[3], 255) << side;
    EXPECT_EQ(at(*composed, 0, radius + 1)[3], 255) << side;
    EXPECT_EQ(at(*composed, 0, radius / 2)[3], 0) << side;
  }
}

TEST_F(ComposeGl, TransparentBorderIsTrimmedButABlackOneIsContent) {
  // A green middle inside a 4 px border: a transparent border is trimmed away, an opaque black
  // one belongs to what the user selected and stays.
  for (const uint8_t border_alpha : {uint8_t{0}, uint8_t{255}}) {
    auto shot = solid(60, 40, 0, 0, 0);
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 60; ++x) {
        uint8_t* p = shot.data() + (size_t{y} * 60 + x) * 4;
        if (x >= 4 && x < 56 && y >= 4 && y < 36)
          p[1] = 200;
        else
          p[3] = border_alpha;
      }
    const auto composed =
        compose_background(shot, 60, 40, solid_style(0), std::nullopt, std::nullopt);
    ASSERT_TRUE(composed) << composed.error();
    const bool trimmed = border_alpha == 0;
    EXPECT_EQ(composed->width, trimmed ? 52u : 60u) << int(border_alpha);
    EXPECT_EQ(composed->height, trimmed ? 32u : 40u) << int(border_alpha);
    EXPECT_NEAR(at(*composed, composed->width / 2, composed->height / 2)[1], 200, 2)
        << int(border_alpha);
  }
}

TEST_F(ComposeGl, OneStyleAndSizeBakeOnce) {
  BackgroundStyle style = solid_style(0.1f);
  style.fill = BackgroundFill::Gradient;
  style.gradient_id = 3;
  const auto shot = solid(300, 200, 0, 200, 0);
  const uint64_t before = background_bakes();
  const auto first = compose_background(shot, 300, 200, style, std::nullopt, std::nullopt);
  const auto second = compose_background(shot, 300, 200, style, std::nullopt, std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(background_bakes(), before + 1);
  EXPECT_EQ(first->pixels, second->pixels);
  // The corner comes from the gradient, not the shot or the plain colour.
  const uint8_t* corner = at(*first, 2, 2);
  EXPECT_NE(corner[1], 200);
  style.gradient_id = 4;
  ASSERT_TRUE(compose_background(shot, 300, 200, style, std::nullopt, std::nullopt));
  EXPECT_EQ(background_bakes(), before + 2);
}

TEST_F(ComposeGl, TiltedCardHasAQuad) {
  shot_3d::Shot3d tilt;
  tilt.yaw_deg = 20;
  tilt.reflection = 0.3f;
  const auto shot = solid(200, 120, 0, 200, 0);
  const auto composed = compose_background(shot, 200, 120, std::nullopt, std::nullopt, tilt);
  ASSERT_TRUE(composed) << composed.error();
  ASSERT_TRUE(composed->quad);
  EXPECT_GT(composed->width, 200u);
  EXPECT_EQ(at(*composed, 0, 0)[3], 0);  // the default stage is transparent
}

}  // namespace
}  // namespace vexil_app::shot_background
