// Image overlays: fitting, drawing (opacity, rotation, blending) and their stored forms.
#include <gtest/gtest.h>

#include <limits>

#include "vexil_app/shot_image_overlay/json.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/testing/test_canvas.h"
#include "vexil_core/json/json.h"

namespace vexil_app::shot_image_overlay {
namespace {

namespace json = vexil_core::json;
using testing::TestCanvas;

ShotImageOverlay solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> bgra) {
  auto px = std::make_shared<std::vector<uint8_t>>(size_t{w} * h * 4);
  for (size_t i = 0; i < px->size(); i += 4) std::copy(bgra.begin(), bgra.end(), px->begin() + i);
  ShotImageOverlay o;
  o.image = px;
  o.width = w;
  o.height = h;
  o.opacity = 1;
  return o;
}

TEST(ImageOverlay, FitCenterShrinksNeverEnlarges) {
  const struct {
    uint32_t w, h;
    float cw, ch, scale, x, y;
  } cases[] = {
      {4000, 3000, 1000, 1000, 0.25f, 0, 125},
      {100, 100, 1000, 1000, 1, 450, 450},
      {100000, 10, 100, 100, 0.05f, -2450, 49.75f},
      {0, 0, 0, 0, 1, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    ShotImageOverlay o;
    o.width = c.w;
    o.height = c.h;
    o.rotation = 33;
    o.fit_center(c.cw, c.ch);
    EXPECT_FLOAT_EQ(o.scale, c.scale) << c.w;
    EXPECT_FLOAT_EQ(o.x, c.x) << c.w;
    EXPECT_FLOAT_EQ(o.y, c.y) << c.w;
    EXPECT_EQ(o.rotation, 33);
  }
}

TEST(ImageOverlay, WhatIsNotDrawn) {
  const TestCanvas before(8, 8, 50, 255);
  auto o = solid(4, 4, {1, 2, 3, 255});
  auto unchanged = [&](std::vector<ShotImageOverlay> list, bool hide_all, uint32_t cw) {
    TestCanvas c = before;
    composite_image_overlays(c.span(), cw, 8, list, hide_all, false, 1);
    return c.px == before.px;
  };
  EXPECT_TRUE(unchanged({o}, true, 8));
  EXPECT_TRUE(unchanged({o}, false, 0));
  auto faint = o;
  faint.opacity = 0.0005f;
  EXPECT_TRUE(unchanged({faint}, false, 8));
  auto hidden = o;
  hidden.visible = false;
  EXPECT_TRUE(unchanged({hidden}, false, 8));
  auto nan = o;
  nan.opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(unchanged({nan}, false, 8));
  auto short_image = o;
  short_image.height = 5;
  EXPECT_TRUE(unchanged({short_image}, false, 8));
  auto far = o;
  far.x = 1e30f;
  EXPECT_TRUE(unchanged({far}, false, 8));
  EXPECT_FALSE(unchanged({o}, false, 8));

  // full_opacity draws a transparent overlay fully, but not a hidden one.
  TestCanvas c = before;
  auto zero = o;
  zero.opacity = 0;
  composite_image_overlays(c.span(), 8, 8, std::vector{zero, hidden}, false, true, 1);
  EXPECT_EQ(c.at(0, 0)[0], 1);
  EXPECT_EQ(c.at(7, 7)[0], 50);
  // A canvas buffer shorter than its size: pixels past its end are skipped.
  std::vector<uint8_t> short_canvas(8 * 2 * 4, 9);
  composite_image_overlays(short_canvas, 8, 8, std::vector{o}, false, false, 1);
  EXPECT_EQ(short_canvas[0], 1);
}

TEST(ImageOverlay, OpacityBlendAndDifference) {
  // Opaque sample over a transparent destination is copied; opacity 2 draws as 1.
  TestCanvas clear(4, 4, 0, 0);
  auto o = solid(2, 2, {10, 20, 30, 255});
  o.opacity = 2;
  composite_image_overlays(clear.span(), 4, 4, std::vector{o}, false, false, 1);
  EXPECT_EQ(
      (std::array{clear.at(1, 1)[0], clear.at(1, 1)[1], clear.at(1, 1)[2], clear.at(1, 1)[3]}),
      (std::array<uint8_t, 4>{10, 20, 30, 255}));
  EXPECT_EQ(clear.at(2, 2)[3], 0);

  // Alpha 128 of 200 over opaque 100: the straight mix 150, alpha 255.
  TestCanvas grey(4, 4, 100, 255);
  auto half = solid(4, 4, {200, 200, 200, 128});
  composite_image_overlays(grey.span(), 4, 4, std::vector{half}, false, false, 1);
  EXPECT_EQ(grey.at(2, 2)[0], 150);
  EXPECT_EQ(grey.at(2, 2)[3], 255);

  // Difference over identical pixels is black with the sample's alpha.
  TestCanvas same(4, 4, 0, 0);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      same.at(x, y)[0] = 70;
      same.at(x, y)[1] = 80;
      same.at(x, y)[2] = 90;
      same.at(x, y)[3] = 255;
    }
  auto diff = solid(4, 4, {70, 80, 90, 255});
  diff.blend = ShotOverlayBlend::Difference;
  composite_image_overlays(same.span(), 4, 4, std::vector{diff}, false, false, 1);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(same.at(x, y)[0] + same.at(x, y)[1] + same.at(x, y)[2], 0);
      EXPECT_EQ(same.at(x, y)[3], 255);
    }
}

// The drawn area of an overlay: the rows and columns that changed.
struct Box {
  uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;
};
Box drawn_box(const TestCanvas& c) {
  Box b;
  for (uint32_t y = 0; y < c.h; ++y)
    for (uint32_t x = 0; x < c.w; ++x)
      if (c.at(x, y)[0] == 255) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

TEST(ImageOverlay, RotationScaleAndViewScale) {
  // 200 x 100 at (100, 100), turned 90 degrees: a 100 x 200 area about the same centre (200, 150).
  TestCanvas c(400, 300, 0, 255);
  auto o = solid(200, 100, {255, 255, 255, 255});
  o.x = 100;
  o.y = 100;
  o.rotation = 90;
  composite_image_overlays(c.span(), 400, 300, std::vector{o}, false, false, 1);
  const Box turned = drawn_box(c);
  EXPECT_EQ(turned.x0, 150u);
  EXPECT_EQ(turned.x1, 250u);
  EXPECT_EQ(turned.y0, 50u);
  EXPECT_EQ(turned.y1, 250u);

  // Rotation 0.005 is drawn unturned; scale 0.01 as 0.05.
  TestCanvas flat(400, 300, 0, 255);
  o.rotation = 0.005f;
  composite_image_overlays(flat.span(), 400, 300, std::vector{o}, false, false, 1);
  const Box unturned = drawn_box(flat);
  EXPECT_EQ(unturned.x0, 100u);
  EXPECT_EQ(unturned.x1, 300u);
  EXPECT_EQ(unturned.y1, 200u);
  TestCanvas tiny(400, 300, 0, 255);
  o.scale = 0.01f;
  o.x = o.y = 0;
  composite_image_overlays(tiny.span(), 400, 300, std::vector{o}, false, false, 1);
  EXPECT_EQ(drawn_box(tiny).x1, 10u);
  EXPECT_EQ(drawn_box(tiny).y1, 5u);
  // view_scale 0.5 draws into a half-size buffer.
  TestCanvas half(200, 150, 0, 255);
  o.scale = 1;
  o.x = o.y = 100;
  composite_image_overlays(half.span(), 200, 150, std::vector{o}, false, false, 0.5f);
  EXPECT_EQ(drawn_box(half).x0, 50u);
  EXPECT_EQ(drawn_box(half).x1, 150u);
}

TEST(ImageOverlayStoredForm, WrittenKeysAndReadDefaults) {
  ShotImageOverlayDesc d;
  d.src = "overlay-0.png";
  d.opacity = 1.7f;
  EXPECT_EQ(json::to_json(d).value(),
            "{\n  \"src\": \"overlay-0.png\",\n  \"x\": 0.0,\n  \"y\": 0.0,\n  \"scale\": 1.0,\n"
            "  \"rotation\": 0.0,\n  \"opacity\": 1.0,\n  \"blend\": \"normal\",\n"
            "  \"visible\": true\n}");
  d.name = "ref";
  d.locked = true;
  d.opacity = std::numeric_limits<float>::quiet_NaN();
  const std::string full = json::to_json(d).value();
  EXPECT_NE(full.find("\"opacity\": 0.5,\n  \"blend\": \"normal\",\n  \"visible\": true,\n"
                      "  \"name\": \"ref\",\n  \"locked\": true\n}"),
            std::string::npos)
      << full;

  const auto bare = json::from_json<ShotImageOverlayDesc>("{\"src\": \"a\"}").value();
  EXPECT_EQ(bare.opacity, 0.5f);
  EXPECT_TRUE(bare.visible);
  EXPECT_EQ(bare.blend, ShotOverlayBlend::Normal);
  EXPECT_EQ(bare.scale, 1.0f);
  EXPECT_FALSE(bare.locked);
  EXPECT_EQ(
      json::from_json<ShotImageOverlayDesc>("{\"src\": \"a\", \"blend\": {\"difference\": null}}")
          .value()
          .blend,
      ShotOverlayBlend::Difference);
  EXPECT_EQ(json::from_json<ShotImageOverlayDesc>("{\"src\": \"a\", \"blend\": \"multiply\"}")
                .error()
                .message,
            "unknown variant `multiply`, expected `normal` or `difference`");
  EXPECT_EQ(json::from_json<ShotImageOverlayDesc>("{}").error().message, "missing field `src`");

  EXPECT_EQ(json::to_json(ShotOverlayCompare{}).value(),
            "{\n  \"mode\": \"stacked\",\n  \"flash_ms\": 500\n}");
  const auto compare = json::from_json<ShotOverlayCompare>("{\"mode\": \"flash\"}").value();
  EXPECT_EQ(compare.mode, ShotOverlayCompareMode::Flash);
  EXPECT_EQ(compare.flash_ms, 500u);
  EXPECT_EQ(json::from_json<ShotOverlayCompare>("{\"flash_ms\": 5000}").value().flash_ms, 5000u);
  EXPECT_FALSE(json::from_json<ShotOverlayCompare>("{\"mode\": \"blink\"}").ok());
}

}  // namespace
}  // namespace vexil_app::shot_image_overlay
