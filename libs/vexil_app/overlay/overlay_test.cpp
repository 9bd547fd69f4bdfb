#include "vexil_app/overlay/overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vexil_app/overlay/wire.h"
#include "vexil_app/testing/layer_floats.h"

namespace vexil_app::overlay {
namespace {
namespace overlay_test {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

using vexil_app::testing::each_float;

TEST(OverlayColor, ParseTable) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {" #ef4444 ", 0xEF4444},
      {"EF4444", 0xEF4444},
      {"##abc", 0xAABBCC},
      {"#F5A", 0xFF55AA},
      {"TRANSPARENT", OverlayColor::TRANSPARENT_VALUE},
      {"transparent", OverlayColor::TRANSPARENT_VALUE},
      {" #00000000\t", OverlayColor::TRANSPARENT_VALUE},
      {"\xC2\xA0#fff\xE3\x80\x80", 0xFFFFFF},  // U+00A0 and U+3000 around it
      {"#+AB", 0x00AABB},                      // the '+' reads as the number's sign
      {"#+12345", 0x012345},
      {"#11223344", std::nullopt},
      {"##00000000", std::nullopt},
      {"#12345", std::nullopt},
      {"#12G", std::nullopt},
      {"#GGGGGG", std::nullopt},
      {"#-12", std::nullopt},
      {"#+", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
      {"red", std::nullopt},
      {"# fff", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = OverlayColor::parse(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->value, *c.want);
    }
  }
  EXPECT_EQ(OverlayColor::parse_or_black("nope").value, 0u);
}

TEST(OverlayColor, ToHexAndTransparency) {
  EXPECT_EQ(OverlayColor{0}.to_hex(), "#000000");
  EXPECT_EQ(OverlayColor{0xEF4444}.to_hex(), "#EF4444");
  EXPECT_EQ(OverlayColor{0xABC}.to_hex(), "#000ABC");
  EXPECT_EQ(OverlayColor{0x1000000}.to_hex(), "#00000000");
  EXPECT_EQ(OverlayColor{0xFFFFFFFF}.to_hex(), "#00000000");
  EXPECT_TRUE(OverlayColor{0x1234567}.is_transparent());
  EXPECT_FALSE(OverlayColor{0xFFFFFF}.is_transparent());
  // Written text reads back as the same colour.
  for (std::uint32_t v : {0u, 0xEF4444u, 0xFFFFFFu, 0x1000000u}) {
    EXPECT_EQ(OverlayColor::parse(OverlayColor{v}.to_hex())->value, v);
  }
}

TEST(OverlayLayer, ForModeTable) {
  struct Row {
    OverlayMode mode;
    std::uint32_t color;
    float opacity, feather, size, aspect, round;
    OverlayShape shape;
    float stroke;
  };
  using M = OverlayMode;
  using S = OverlayShape;
  const Row rows[] = {
      {M::mask, 0x000000, 0.92f, 0.06f, 0.28f, 1, 0.18f, S::rounded_rect, 8},
      {M::highlight, 0x243044, 0.36f, 0.18f, 0.42f, 1, 0.16f, S::circle, 8},
      {M::arrow, 0xEF4444, 1, 0.12f, 0.36f, 1, 0.16f, S::circle, 12},
      {M::box, 0xEF4444, 0.88f, 0, 0.22f, 0.72f, 0.12f, S::rounded_rect, 8},
      {M::outline, 0xEF4444, 1, 0, 0.24f, 0.7f, 0, S::rectangle, 4},
      {M::circle, 0xEF4444, 0.88f, 0, 0.2f, 1, 0.16f, S::circle, 8},
      {M::text, 0xEF4444, 1, 0, 0.28f, 0.38f, 0.22f, S::rounded_rect, 14},
      {M::mosaic, 0xFFFFFF, 1, 0, 0.24f, 0.7f, 0.08f, S::rounded_rect, 12},
      {M::highlighter, 0xF5E642, 0.42f, 0.04f, 0.34f, 0.22f, 0.48f, S::rounded_rect, 24},
      {M::step, 0xEF4444, 1, 0, 0.11f, 1, 0.16f, S::circle, 18},
      {M::blur, 0xC5D0DC, 0.9f, 0.08f, 0.24f, 0.7f, 0.1f, S::rounded_rect, 16},
      {M::pen, 0xEF4444, 1, 0, 0.36f, 1, 0.16f, S::circle, 6},
      {M::magnifier, 0xF8FAFC, 1, 0, 0.18f, 1, 0.16f, S::circle, 5},
  };
  ASSERT_EQ(std::size(rows), OVERLAY_MODE_COUNT);
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.mode));
    const OverlayLayer l = OverlayLayer::for_mode(r.mode);
    EXPECT_EQ(l.color.value, r.color);
    EXPECT_FLOAT_EQ(l.opacity, r.opacity);
    EXPECT_FLOAT_EQ(l.feather, r.feather);
    EXPECT_FLOAT_EQ(l.size, r.size);
    EXPECT_FLOAT_EQ(l.aspect, r.aspect);
    EXPECT_FLOAT_EQ(l.round, r.round);
    EXPECT_EQ(l.shape, r.shape);
    EXPECT_FLOAT_EQ(l.stroke_px, r.stroke);
    // Shared starting values.
    EXPECT_EQ(l.rotate, 0.0f);
    EXPECT_EQ(l.polygon_sides, 6);
    EXPECT_FLOAT_EQ(l.stroke_speed, 0.45f);
    EXPECT_EQ(l.arrow_head, OverlayArrowHead::open);
    EXPECT_EQ(l.stroke_style, OverlayStrokeStyle::solid);
    EXPECT_FALSE(l.dashed || l.both_ends || l.stroke_reverse);
    EXPECT_EQ(l.path_kind, OverlayPathKind::straight);
    EXPECT_EQ(l.stroke_motion, OverlayStrokeMotion::static_);
    EXPECT_TRUE(l.stroke_loop);
    EXPECT_EQ(l.fade_in_ms, 0u);
    EXPECT_EQ(l.fade_out_ms, 0u);
    EXPECT_EQ(l.enabled, r.mode != M::highlight);  // highlight is not drawn until enabled
    if (r.mode != M::arrow) {
      EXPECT_EQ(l.center, (OverlayPoint{0.5f, 0.5f}));
    }
  }

  const OverlayLayer arrow = OverlayLayer::for_mode(M::arrow);
  EXPECT_EQ(arrow.center, (OverlayPoint{0.47f, 0.42f}));
  ASSERT_TRUE(arrow.has_content());
  EXPECT_TRUE(arrow.content().is_default());
  EXPECT_EQ(OverlayLayer::for_mode(M::text).content().text, "Text");
  EXPECT_EQ(OverlayLayer::for_mode(M::highlighter).content().highlight_style,
            OverlayHighlightStyle::marker);
  const OverlayLayer step = OverlayLayer::for_mode(M::step);
  EXPECT_EQ(step.content().text, "1");
  EXPECT_TRUE(step.content().text_bold);
  EXPECT_EQ(OverlayLayer::for_mode(M::magnifier).content().magnify, 2.0f);
  for (M m : {M::mask, M::highlight, M::box, M::outline, M::circle, M::mosaic, M::blur, M::pen}) {
    EXPECT_FALSE(OverlayLayer::for_mode(m).has_content()) << static_cast<int>(m);
  }
}

TEST(OverlayLayer, ClampedTable) {
  struct Case {
    const char* name;
    std::function<void(OverlayLayer&)> set;
    std::function<void(const OverlayLayer&)> check;
  };
  const Case cases[] = {
      {"square aspect", [](auto& l) { l.shape = OverlayShape::square, l.aspect = 3; },
       [](auto& l) { EXPECT_EQ(l.aspect, 1.0f); }},
      {"circle aspect", [](auto& l) { l.shape = OverlayShape::circle, l.aspect = 0.5f; },
       [](auto& l) { EXPECT_EQ(l.aspect, 1.0f); }},
      {"ellipse aspect kept", [](auto& l) { l.shape = OverlayShape::ellipse, l.aspect = 3; },
       [](auto& l) { EXPECT_EQ(l.aspect, 3.0f); }},
      {"aspect high", [](auto& l) { l.shape = OverlayShape::rectangle, l.aspect = 20; },
       [](auto& l) { EXPECT_EQ(l.aspect, 8.0f); }},
      {"rotate 540", [](auto& l) { l.rotate = 540; }, [](auto& l) { EXPECT_EQ(l.rotate, -180); }},
      {"rotate 190", [](auto& l) { l.rotate = 190; }, [](auto& l) { EXPECT_EQ(l.rotate, -170); }},
      {"rotate -180", [](auto& l) { l.rotate = -180; }, [](auto& l) { EXPECT_EQ(l.rotate, -180); }},
      {"rotate 180", [](auto& l) { l.rotate = 180; }, [](auto& l) { EXPECT_EQ(l.rotate, -180); }},
      {"rotate -190", [](auto& l) { l.rotate = -190; }, [](auto& l) { EXPECT_EQ(l.rotate, 170); }},
      {"sides 0", [](auto& l) { l.polygon_sides = 0; },
       [](auto& l) { EXPECT_EQ(l.polygon_sides, 3); }},
      {"sides 200", [](auto& l) { l.polygon_sides = 200; },
       [](auto& l) { EXPECT_EQ(l.polygon_sides, 12); }},
      {"fades", [](auto& l) { l.fade_in_ms = 5000, l.fade_out_ms = 2001; },
       [](auto& l) {
         EXPECT_EQ(l.fade_in_ms, 2000u);
         EXPECT_EQ(l.fade_out_ms, 2000u);
       }},
      {"ranges",
       [](auto& l) {
         l.size = 0, l.opacity = 2, l.feather = -1, l.round = 0.9f, l.stroke_px = 500;
         l.stroke_speed = 0, l.center = {-1, 3};
       },
       [](auto& l) {
         EXPECT_FLOAT_EQ(l.size, 0.012f);
         EXPECT_EQ(l.opacity, 1.0f);
         EXPECT_EQ(l.feather, 0.0f);
         EXPECT_EQ(l.round, 0.5f);
         EXPECT_EQ(l.stroke_px, 192.0f);
         EXPECT_FLOAT_EQ(l.stroke_speed, 0.05f);
         EXPECT_EQ(l.center, (OverlayPoint{0, 1}));
       }},
      {"content ranges",
       [](auto& l) {
         auto& c = l.content_mut();
         c.blur_radius = 100, c.text_size = 2, c.text_bg_radius_px = -5, c.magnify = 10;
         c.from = {-1, 2}, c.to = {0.5f, 1.5f}, c.points = {{2, -2}};
         c.text_tail = OverlayPoint{3, -3}, c.mosaic_cell = 500;
       },
       [](auto& l) {
         const auto& c = l.content();
         EXPECT_EQ(c.blur_radius, 64.0f);
         EXPECT_EQ(c.text_size, 8.0f);
         EXPECT_EQ(c.text_bg_radius_px, 0.0f);
         EXPECT_EQ(c.magnify, 8.0f);
         EXPECT_EQ(c.from, (OverlayPoint{0, 1}));
         EXPECT_EQ(c.to, (OverlayPoint{0.5f, 1}));
         EXPECT_EQ(c.points, (std::vector<OverlayPoint>{{1, 0}}));
         EXPECT_EQ(c.text_tail, (OverlayPoint{3, -3}));  // not clamped
         EXPECT_EQ(c.mosaic_cell, 500.0f);               // not clamped
       }},
      {"no content stays absent", [](auto&) {}, [](auto& l) { EXPECT_FALSE(l.has_content()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayLayer l;
    c.set(l);
    c.check(OverlayLayer::clamped(l));
  }
}

TEST(OverlayLayer, ClampedKeepsEveryFloatFinite) {
  const OverlayLayer defaults;
  for (float bad : {NaN, INF, -INF}) {
    SCOPED_TRACE(bad);
    OverlayLayer l;
    l.center = {bad, bad};
    l.size = l.aspect = l.rotate = l.round = l.feather = l.opacity = bad;
    l.stroke_px = l.stroke_speed = bad;
    l.shape = OverlayShape::rectangle;
    auto& c = l.content_mut();
    c.text_size = c.text_bg_radius_px = c.blur_radius = c.magnify = bad;
    c.text_tail = OverlayPoint{bad, 0.5f};
    c.mosaic_cell = bad;
    c.from = {bad, bad};
    c.to = {bad, bad};
    c.points = {{0.1f, 0.2f}, {bad, 0.5f}, {0.3f, bad}};
    const OverlayLayer out = OverlayLayer::clamped(l);
    each_float(out, [](const char* name, float v) { EXPECT_TRUE(std::isfinite(v)) << name; });
    EXPECT_EQ(out.rotate, 0.0f);
    if (std::isnan(bad)) {
      // NaN takes the field's default.
      EXPECT_EQ(out.size, defaults.size);
      EXPECT_EQ(out.opacity, defaults.opacity);
      EXPECT_EQ(out.stroke_px, defaults.stroke_px);
      EXPECT_EQ(out.content().from, DEFAULT_FROM);
      EXPECT_FALSE(out.content().text_size.has_value());
      EXPECT_EQ(out.content().points, (std::vector<OverlayPoint>{{0.1f, 0.2f}}));
    } else {
      // An infinity runs into its bound.
      EXPECT_EQ(out.size, bad > 0 ? 1.0f : 0.012f);
      EXPECT_EQ(out.stroke_px, bad > 0 ? 192.0f : 1.0f);
      EXPECT_EQ(out.content().text_size, bad > 0 ? 256.0f : 8.0f);
      EXPECT_EQ(out.content().points.size(), 3u);
    }
    EXPECT_FALSE(out.content().text_tail.has_value());
    EXPECT_EQ(out.content().mosaic_cell, 0.0f);
  }
}

TEST(OverlayLayer, ClampedTruncatesTextOnCharacterBoundary) {
  struct Case {
    std::string unit;
    std::size_t count;
    std::size_t want_bytes;
  };
  const Case cases[] = {
      {"a", 250, 200},
      {"\xC3\xA9", 250, 400},      // é, two bytes
      {"\xE4\xBD\xA0", 201, 600},  // 你, three bytes
      {"\xF0\x9F\x98\x80", 300, 800},
      {"a", 200, 200},
      {"a", 10, 10},
  };
  for (const Case& c : cases) {
    OverlayLayer l;
    std::string text;
    for (std::size_t i = 0; i < c.count; ++i) text += c.unit;
    l.content_mut().text = text;
    const OverlayLayer out = OverlayLayer::clamped(l);
    EXPECT_EQ(out.content().text.size(), c.want_bytes) << c.unit << " x" << c.count;
    EXPECT_EQ(out.content().text, text.substr(0, c.want_bytes));
  }
}

TEST(OverlayLayer, ContentAbsentBehavesAsDefaultAndCopiesAreDeep) {
  OverlayLayer l;
  EXPECT_FALSE(l.has_content());
  EXPECT_EQ(l.content().from, (OverlayPoint{0.22f, 0.52f}));
  EXPECT_EQ(l.content().to, (OverlayPoint{0.72f, 0.32f}));
  EXPECT_EQ(l.content().text, "");
  EXPECT_FALSE(l.has_content());  // reading does not create it

  OverlayLayer with = l;
  with.content_mut();
  EXPECT_TRUE(with.has_content());
  EXPECT_EQ(l, with);  // absent content equals default content

  OverlayLayer a = OverlayLayer::for_mode(OverlayMode::pen);
  a.content_mut().points = {{0.1f, 0.1f}};
  a.content_mut().text = "abc";
  OverlayLayer b = a;
  b.content_mut().points.push_back({0.2f, 0.2f});
  b.content_mut().text += "d";
  EXPECT_EQ(a.content().points.size(), 1u);
  EXPECT_EQ(a.content().text, "abc");
  EXPECT_NE(a, b);
  b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(&a.content(), &b.content());
}

TEST(OverlayLayer, RemapSliceY) {
  const auto center_after = [](float y, float top, float bottom) {
    OverlayLayer l;
    l.center = {0.3f, y};
    l.remap_slice_y(top, bottom);
    EXPECT_EQ(l.center.x, 0.3f);
    return l.center.y;
  };
  EXPECT_NEAR(center_after(0.5f, 0.4f, 0.6f), 0.5f, 1e-6);
  EXPECT_NEAR(center_after(0.8f, 0.4f, 0.6f), 0.75f, 1e-6);
  EXPECT_NEAR(center_after(0.2f, 0.4f, 0.6f), 0.25f, 1e-6);
  EXPECT_NEAR(center_after(1.0f, 0.4f, 0.6f), 1.0f, 1e-6);
  // Top above bottom, and bands given by non-finite heights, change nothing.
  EXPECT_EQ(center_after(0.7f, 0.6f, 0.4f), 0.7f);
  EXPECT_EQ(center_after(0.7f, NaN, 0.4f), 0.7f);
  EXPECT_EQ(center_after(0.7f, 0.2f, INF), 0.7f);
  // Cutting everything leaves the layer on the canvas.
  EXPECT_EQ(center_after(0.7f, 0.0f, 1.0f), 0.0f);

  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  auto& c = l.content_mut();
  c.from = {0.1f, 0.9f};
  c.to = {0.2f, 0.5f};
  c.text_tail = OverlayPoint{0.4f, 0.2f};
  c.points = {{0.5f, 0.8f}, {0.6f, NaN}};
  l.remap_slice_y(0.4f, 0.6f);
  EXPECT_NEAR(l.content().from.y, 0.875f, 1e-6);
  EXPECT_NEAR(l.content().to.y, 0.5f, 1e-6);
  EXPECT_NEAR(l.content().text_tail->y, 0.25f, 1e-6);
  EXPECT_NEAR(l.content().points[0].y, 0.75f, 1e-6);
  EXPECT_TRUE(std::isfinite(l.content().points[1].y));
  EXPECT_EQ(l.content().from.x, 0.1f);
}

// Editing operations fed with NaN, infinities and huge numbers leave every stored float finite,
// and the layer's stored text reads back to the same text.
TEST(OverlayLayer, EditsKeepLayersFiniteAndStorable) {
  std::mt19937 rng(20240611);
  const float specials[] = {NaN, INF, -INF, 3e38f, -3e38f, 0.0f, 1.0f};
  const auto value = [&]() {
    if (rng() % 3 == 0) return specials[rng() % std::size(specials)];
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
  };
  for (int round = 0; round < 200; ++round) {
    OverlayLayer l = OverlayLayer::for_mode(static_cast<OverlayMode>(rng() % OVERLAY_MODE_COUNT));
    if (rng() % 2) l.path_kind = OverlayPathKind::curved;
    for (int step = 0; step < 12; ++step) {
      switch (rng() % 5) {
        case 0:
          l = OverlayLayer::clamped(l);
          break;
        case 1:
          l.remap_slice_y(value(), value());
          break;
        case 2:
          (void)l.insert_curve_knot(value(), value());
          break;
        case 3:
          l.set_curve_control(rng() % 4, value(), value());
          break;
        case 4: {
          const OverlayPoint hints[] = {{value(), value()}, {value(), value()}};
          l.reset_curve_controls_directed(hints);
          break;
        }
      }
      each_float(l, [&](const char* name, float v) {
        ASSERT_TRUE(std::isfinite(v)) << name << " in round " << round << " step " << step;
      });
    }
    const std::string text = vexil_core::json::to_json(OverlayLayerWire(l)).value();
    auto back = vexil_core::json::from_json<OverlayLayerWire>(text);
    ASSERT_TRUE(back.ok()) << back.error().to_string() << "\n" << text;
    EXPECT_EQ(OverlayLayer(*back), l);
    EXPECT_EQ(vexil_core::json::to_json(OverlayLayerWire(OverlayLayer(*back))).value(), text);
  }
}

}  // namespace overlay_test
}  // namespace
}  // namespace vexil_app::overlay
