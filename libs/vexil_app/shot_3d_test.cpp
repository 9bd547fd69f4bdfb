#include "vexil_app/shot_3d.h"

#include <gtest/gtest.h>

#include <random>

#include "vexil_app/shot_transform.h"
#include "vexil_core/json/json.h"

namespace vexil_app::shot_3d {
namespace {

TEST(Shot3d, ClampedForcesEveryFloatIntoItsRange) {
  Shot3d s;
  s.yaw_deg = 80;
  s.pitch_deg = -40;
  s.focal_mm = 10;
  s.aperture = 20;
  s.offset_x = 0.5f;
  s.roll_deg = NAN;
  s.bokeh = Shot3dBokeh::hexagon;
  Shot3d c = s.clamped();
  EXPECT_EQ(c.yaw_deg, 50);
  EXPECT_EQ(c.pitch_deg, -35);
  EXPECT_EQ(c.focal_mm, 16);
  EXPECT_EQ(c.aperture, 16);
  EXPECT_EQ(c.offset_x, 0.35f);
  EXPECT_EQ(c.roll_deg, -20);  // NaN ends at the lower bound
  EXPECT_EQ(c.bokeh, Shot3dBokeh::hexagon);
  EXPECT_EQ(Shot3d{}.clamped(), Shot3d{});
}

TEST(Shot3d, MatchingPreset) {
  struct Case {
    float yaw, pitch, lens, height;
    uint32_t want;
  };
  const Case cases[] = {
      {22.9f, 11.2f, 51.5f, 0.45f, 1}, {22.9f, 11.2f, 51.5f, 0.5f, 5}, {8, 28, 35, 0.28f, 2},
      {34, 6, 85, 0.36f, 3},           {4, 18, 18, 0.22f, 4},          {0, 0, 50, 0, 5},
      {23.5f, 12, 50, 0.42f, 5},  // 1.5 away is no longer a match
  };
  for (const auto& c : cases) {
    Shot3d s;
    s.yaw_deg = c.yaw;
    s.pitch_deg = c.pitch;
    s.focal_mm = c.lens;
    s.height = c.height;
    s.roll_deg = 15;  // plays no part
    s.aperture = 2;
    EXPECT_EQ(s.matching_preset(), c.want) << c.yaw << " " << c.pitch << " " << c.lens;
  }
  EXPECT_EQ(starting_look().matching_preset(), 1u);
}

TEST(Shot3d, StoredFormLeavesDefaultsOut) {
  using vexil_core::json::from_json;
  using vexil_core::json::to_json;
  EXPECT_EQ(to_json(Shot3d{}).value(), "{}");
  Shot3d s;
  s.shadow = 0;
  EXPECT_EQ(to_json(s).value(), "{\n  \"shadow\": 0.0\n}");
  EXPECT_EQ(from_json<Shot3d>(to_json(s).value()).value().shadow, 0.0f);
  s = Shot3d{};
  s.focal_mm = 50.04f;
  s.focus_x = 0.50005f;
  EXPECT_EQ(to_json(s).value(), "{}");

  Shot3d look = starting_look();
  look.bokeh = Shot3dBokeh::anamorphic;
  look.offset_y = -0.2f;
  const char* want =
      "{\n  \"yaw_deg\": 22.0,\n  \"pitch_deg\": 12.0,\n  \"height\": 0.42,\n"
      "  \"aperture\": 5.6,\n  \"bokeh\": \"anamorphic\",\n  \"shadow\": 0.48,\n"
      "  \"reflection\": 0.16,\n  \"offset_y\": -0.2\n}";
  EXPECT_EQ(to_json(look).value(), want);
  EXPECT_EQ(from_json<Shot3d>(want).value(), look);

  // Missing keys read as the defaults; an unknown bokeh lists the three names.
  auto partial = from_json<Shot3d>(R"({"roll_deg": 3, "unknown": null})");
  ASSERT_TRUE(partial.ok());
  EXPECT_EQ(partial->roll_deg, 3.0f);
  EXPECT_EQ(partial->focal_mm, 50.0f);
  EXPECT_EQ(partial->aperture, 8.0f);
  EXPECT_EQ(partial->focus_y, 0.5f);
  EXPECT_EQ(partial->shadow, 0.4f);
  auto bad = from_json<Shot3d>(R"({"bokeh": "square"})");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find("unknown variant `square`, expected one of `circle`, "
                                     "`hexagon`, `anamorphic`"),
            std::string::npos)
      << bad.error().message;
}

TEST(InverseBilinear, CornersInsideAndOutside) {
  const Quad quads[] = {
      {{{10, 0}, {90, 0}, {100, 50}, {0, 50}}},  // trapezoid (quadratic case)
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},    // square (linear case)
      {{{12, 7}, {95, 20}, {80, 70}, {5, 55}}},  // general quad
  };
  const Vec2 want[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& q : quads) {
    for (int i = 0; i < 4; ++i) {
      auto uv = inverse_bilinear(q[i], q);
      ASSERT_TRUE(uv.has_value()) << "corner " << i;
      EXPECT_NEAR(uv->x, want[i].x, 1e-6);
      EXPECT_NEAR(uv->y, want[i].y, 1e-6);
    }
    EXPECT_FALSE(inverse_bilinear({-5, -5}, q).has_value());
    EXPECT_FALSE(inverse_bilinear({200, 30}, q).has_value());
  }
  // The middle of the trapezoid's mid-line: u 0.5, v 0.5.
  auto mid = inverse_bilinear({50, 25}, quads[0]);
  ASSERT_TRUE(mid);
  EXPECT_NEAR(mid->x, 0.5, 1e-6);
  EXPECT_NEAR(mid->y, 0.5, 1e-6);
  // A quarter along the top edge and half way down the square.
  auto p = inverse_bilinear({2.5f, 5}, quads[1]);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 0.25, 1e-6);
  EXPECT_NEAR(p->y, 0.5, 1e-6);
  // A degenerate quad (all corners on one point) has no answer.
  EXPECT_FALSE(inverse_bilinear({1, 1}, Quad{{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}).has_value());
}

std::vector<uint8_t> random_px(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (auto& v : px) v = static_cast<uint8_t>(rng());
  return px;
}

TEST(RollBgra, SmallRollCopiesAndQuarterTurnTurnsClockwise) {
  auto px = random_px(5, 5, 1);
  auto same = roll_bgra(px, 5, 5, 0.1f);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, px);

  auto turned = roll_bgra(px, 5, 5, 90);
  ASSERT_TRUE(turned.ok());
  auto want = shot_transform::ShotTransform{90, false, false}.apply_bgra(px, 5, 5);
  ASSERT_TRUE(want.ok());
  EXPECT_EQ(*turned, want->pixels);
  // The former bottom-left pixel is now at the top left.
  EXPECT_TRUE(std::equal(turned->begin(), turned->begin() + 4, px.begin() + 4 * 5 * 4));
}

TEST(RollBgra, CornersOutsideTurnTransparentAndCentreStays) {
  std::vector<uint8_t> px(9 * 9 * 4, 200);
  auto out = roll_bgra(px, 9, 9, 10);
  ASSERT_TRUE(out.ok());
  for (int k = 0; k < 4; ++k) EXPECT_EQ((*out)[k], 0);                      // corner (0, 0)
  for (int k = 0; k < 4; ++k) EXPECT_EQ((*out)[(4 * 9 + 4) * 4 + k], 200);  // centre
  auto short_in = roll_bgra(std::span<const uint8_t>(px).first(10), 9, 9, 10);
  ASSERT_TRUE(short_in.ok());
  EXPECT_EQ(short_in->size(), 10u);
}

TEST(ApplyReflection, MirrorsRowsAboveTheBaselineWithFadingStrength) {
  // 4 x 40: rows 7, 8, 9 of the card hold blue 0, 200, 100; the floor below row 10 is blue 0
  // with alpha 0. Bottom edge (0, 10)-(4, 10): baseline 10, depth max(1.45 x 8 x 0.55, 12) = 12.
  const uint32_t w = 4, h = 40;
  std::vector<uint8_t> px(size_t{w} * h * 4, 0);
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < w; ++x) px[(y * w + x) * 4 + 3] = 255;
  for (uint32_t x = 0; x < w; ++x) {
    px[(8 * w + x) * 4] = 200;
    px[(9 * w + x) * 4] = 100;
  }
  auto before = px;
  Quad quad{{{0, 0}, {4, 0}, {4, 10}, {0, 10}}};
  ASSERT_TRUE(apply_reflection(px, w, h, quad, 1.0f).ok());
  auto at = [&](uint32_t x, uint32_t y, int c) { return px[(y * w + x) * 4 + c]; };
  // Row 11: m 1.5, source row 8.5 (blue 150), opacity (1 - 1.5/12)^2 x 0.72 = 0.55125.
  EXPECT_EQ(at(0, 11, 0), 83);
  EXPECT_EQ(at(0, 11, 3), 141);
  // Row 12: m 2.5, source row 7.5 (blue 100), opacity 0.45125.
  EXPECT_EQ(at(1, 12, 0), 45);
  EXPECT_EQ(at(1, 12, 3), 115);
  // The last column samples at x 3.5, outside the image: untouched. Rows 10 and above too.
  EXPECT_EQ(at(3, 11, 3), 0);
  EXPECT_TRUE(std::equal(px.begin(), px.begin() + 11 * w * 4, before.begin()));

  auto untouched = before;
  ASSERT_TRUE(apply_reflection(untouched, w, h, quad, 0.01f).ok());
  ASSERT_TRUE(apply_reflection(untouched, 3, 3, quad, 1.0f).ok());
  EXPECT_EQ(untouched, before);
}

TEST(ApplyReflection, BlendsTheRoundedSample) {
  // 4 x 40: rows 0..9 alternate columns (0, 0, 0, alpha 200) and (255, 255, 255, alpha 201);
  // below them everything is 0. Row 11 samples at x + 0.5 between two columns: 127.5 rounds to
  // 128 and alpha 200.5 to 201, so w = 0.55125 x 201 / 255 = 0.43451; blue becomes
  // round(0.43451 x 128) = 56 (55 with the unrounded sample) and alpha round(0.43451 x 201) = 87.
  const uint32_t w = 4, h = 40;
  std::vector<uint8_t> px(size_t{w} * h * 4, 0);
  for (uint32_t y = 0; y < 10; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(y * w + x) * 4];
      const bool odd = x % 2 == 1;
      p[0] = p[1] = p[2] = odd ? 255 : 0;
      p[3] = odd ? 201 : 200;
    }
  }
  Quad quad{{{0, 0}, {4, 0}, {4, 10}, {0, 10}}};
  ASSERT_TRUE(apply_reflection(px, w, h, quad, 1.0f).ok());
  for (uint32_t x = 0; x < 3; ++x) {
    const uint8_t* p = &px[(11 * w + x) * 4];
    EXPECT_EQ(p[0], 56) << x;
    EXPECT_EQ(p[1], 56) << x;
    EXPECT_EQ(p[2], 56) << x;
    EXPECT_EQ(p[3], 87) << x;
  }
}

TEST(ApplyDof, RadiiByApertureAndBokeh) {
  Shot3d s;
  s.aperture = 1.2f;
  s.bokeh = Shot3dBokeh::anamorphic;
  EXPECT_EQ(dof_blur_radii(s), (std::array<int, 2>{24, 10}));
  s.bokeh = Shot3dBokeh::circle;
  EXPECT_EQ(dof_blur_radii(s), (std::array<int, 2>{14, 14}));
  s.bokeh = Shot3dBokeh::hexagon;  // 14.3 x 0.82 = 11.7
  EXPECT_EQ(dof_blur_radii(s), (std::array<int, 2>{12, 12}));
}

TEST(ApplyDof, BlursOutsideTheCardOnlyAndNotAtApertureEight) {
  // 16 x 16, columns 0-7 black, 8-15 blue/green/red 160. The card is the left half; with a flat
  // pose every corner has depth 0, so the card stays sharp and the background (depth 0.064,
  // range 0.08) blends 0.8^0.85 = 0.8272 of the way to the blur.
  const uint32_t n = 16;
  std::vector<uint8_t> px(size_t{n} * n * 4, 255);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x)
      for (int c = 0; c < 3; ++c) px[(y * n + x) * 4 + c] = x < 8 ? 0 : 160;
  auto before = px;
  Quad quad{{{0, 0}, {8, 0}, {8, 16}, {0, 16}}};
  Shot3d s;
  ASSERT_TRUE(apply_dof(px, n, n, quad, {}, s).ok());  // aperture 8: nothing
  EXPECT_EQ(px, before);

  s.aperture = 1.2f;  // radii 14 x 14
  ASSERT_TRUE(apply_dof(px, n, n, quad, {}, s).ok());
  auto at = [&](uint32_t x, uint32_t y, int c) { return px[(y * n + x) * 4 + c]; };
  for (uint32_t y : {0u, 9u, 15u}) {
    EXPECT_EQ(at(7, y, 0), 0);     // on the card
    EXPECT_EQ(at(8, y, 2), 95);    // blur (15 x 160) / 29 = 82
    EXPECT_EQ(at(15, y, 1), 128);  // blur (22 x 160) / 29 = 121
    EXPECT_EQ(at(15, y, 3), 255);
  }
}

}  // namespace
}  // namespace vexil_app::shot_3d
