#include "vexil_app/overlay/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexil_app::overlay {
namespace {
namespace geometry_test {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

void expect_rect_near(const OverlayRect& got, const OverlayRect& want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.width, want.width, tol);
  EXPECT_NEAR(got.height, want.height, tol);
}

void expect_point_near(OverlayPoint got, OverlayPoint want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

float distance(OverlayPoint a, OverlayPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from p to the infinite line through a and b.
float distance_to_line(OverlayPoint p, OverlayPoint a, OverlayPoint b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

OverlayLayer box_layer(OverlayShape shape, float size, float aspect, OverlayPoint center) {
  OverlayLayer l;
  l.shape = shape;
  l.size = size;
  l.aspect = aspect;
  l.center = center;
  return l;
}

TEST(LayerBounds, BoxesOnCanvasTable) {
  using S = OverlayShape;
  struct Case {
    const char* name;
    OverlayLayer layer;
    float w, h;
    OverlayRect want;
  };
  const Case cases[] = {
      {"box", box_layer(S::rectangle, 0.5f, 0.5f, {0.5f, 0.5f}), 1000, 600, {250, 175, 500, 250}},
      {"box at origin", box_layer(S::rectangle, 0.5f, 0.5f, {0, 0}), 1000, 600, {0, 0, 500, 250}},
      {"box at far corner",
       box_layer(S::rectangle, 0.5f, 0.5f, {1, 1}),
       1000,
       600,
       {500, 350, 500, 250}},
      {"circle", box_layer(S::circle, 0.5f, 3.0f, {0.5f, 0.5f}), 1000, 600, {350, 150, 300, 300}},
      {"square ignores aspect",
       box_layer(S::square, 0.5f, 3.0f, {0.5f, 0.5f}),
       1000,
       600,
       {250, 50, 500, 500}},
      {"tall box cut to canvas",
       box_layer(S::rounded_rect, 0.5f, 8.0f, {0.5f, 0.5f}),
       1000,
       600,
       {250, 0, 500, 600}},
      {"minimum 8 px",
       box_layer(S::rectangle, 0.012f, 0.004f, {0.5f, 0.5f}),
       100,
       100,
       {46, 46, 8, 8}},
      {"empty canvas", box_layer(S::rectangle, 0.5f, 0.5f, {0.5f, 0.5f}), 0, 0, {0, 0, 8, 8}},
      {"circle not limited by canvas",
       box_layer(S::circle, 1.0f, 1.0f, {0.5f, 0.5f}),
       4,
       4,
       {0, 0, 8, 8}},
      {"unclamped layer is measured clamped",
       box_layer(S::rectangle, 5.0f, 0.5f, {-3, 9}),
       1000,
       600,
       {0, 100, 1000, 500}},
      {"non-finite canvas counts as empty",
       box_layer(S::rectangle, 0.5f, 0.5f, {0.5f, 0.5f}),
       NaN,
       INF,
       {0, 0, 8, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_rect_near(layer_bounds(c.layer, c.w, c.h), c.want);
  }
}

TEST(LayerBounds, NormalisedToCanvas) {
  const OverlayLayer l = box_layer(OverlayShape::rectangle, 0.5f, 0.5f, {0.5f, 0.5f});
  expect_rect_near(layer_bounds_norm_canvas(l, 1000, 600),
                   {0.25f, 175.0f / 600, 0.5f, 250.0f / 600}, 1e-6f);
  // A zero canvas measures as 1 x 1.
  expect_rect_near(layer_bounds_norm_canvas(l, 0, 0), {0, 0, 8, 8}, 1e-6f);
}

TEST(RotatedAabb, Table) {
  struct Case {
    float deg;
    OverlayRect want;
  };
  const Case cases[] = {
      {90, {-5, 5, 20, 10}},
      {-90, {-5, 5, 20, 10}},
      {180, {0, 0, 10, 20}},
      {0.005f, {0, 0, 10, 20}},
      {-0.009f, {0, 0, 10, 20}},
      {NaN, {0, 0, 10, 20}},
      {INF, {0, 0, 10, 20}},
      {45,
       {5 - 15 / std::sqrt(2.0f), 10 - 15 / std::sqrt(2.0f), 30 / std::sqrt(2.0f),
        30 / std::sqrt(2.0f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deg);
    expect_rect_near(rotated_aabb(0, 0, 10, 20, c.deg), c.want);
  }
  // Exactly unchanged below the threshold.
  EXPECT_EQ(rotated_aabb(1, 2, 10, 20, 0.005f), (OverlayRect{1, 2, 10, 20}));
}

TEST(CurveKnots, FromPointsTo) {
  OverlayLayer bare;
  EXPECT_EQ(bare.curve_knots(), (std::vector<OverlayPoint>{DEFAULT_FROM, DEFAULT_TO}));
  OverlayLayer l;
  auto& c = l.content_mut();
  c.from = {-0.5f, 0.5f};
  c.to = {0.5f, 2.0f};
  c.points = {{1.5f, 0.3f}};  // control points are taken as stored
  EXPECT_EQ(l.curve_knots(), (std::vector<OverlayPoint>{{0.0f, 0.5f}, {1.5f, 0.3f}, {0.5f, 1.0f}}));
}

TEST(PathSamples, CountsAndEnds) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  l.content_mut().points = {{0.5f, 0.6f}};
  // Straight lines ignore control points.
  EXPECT_EQ(l.path_samples(48), (std::vector<OverlayPoint>{DEFAULT_FROM, DEFAULT_TO}));

  l.path_kind = OverlayPathKind::curved;
  const auto samples = l.path_samples(48);
  ASSERT_EQ(samples.size(), 49u);
  EXPECT_EQ(samples.front(), DEFAULT_FROM);
  expect_point_near(samples.back(), DEFAULT_TO);
  expect_point_near(samples[24], {0.5f, 0.6f});  // the spline passes through its knots
  EXPECT_EQ(l.path_samples(0).size(), 9u);
  EXPECT_EQ(l.path_samples(1000).size(), 1001u);

  // Three segments: m = max(8 / 3, 4) = 4.
  l.content_mut().points = {{0.3f, 0.3f}, {0.5f, 0.6f}};
  EXPECT_EQ(l.path_samples(8).size(), 13u);

  OverlayLayer no_controls = OverlayLayer::for_mode(OverlayMode::arrow);
  no_controls.path_kind = OverlayPathKind::curved;
  EXPECT_EQ(no_controls.path_samples(48).size(), 2u);
}

TEST(CurveControls, ResetDirectedWithoutHintsBowsOnNormalSide) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  l.reset_curve_controls_directed({});
  const auto& pts = l.content().points;
  ASSERT_EQ(pts.size(), 2u);
  const OverlayPoint a = DEFAULT_FROM;
  const OverlayPoint b = DEFAULT_TO;
  const float len = distance(a, b);
  const OverlayPoint d{b.x - a.x, b.y - a.y};
  for (const OverlayPoint& p : pts) {
    EXPECT_NEAR(distance_to_line(p, a, b), 0.28f * len, 1e-5);
    // On the side of the normal (-d.y, d.x).
    EXPECT_GT((p.x - a.x) * -d.y + (p.y - a.y) * d.x, 0.0f);
  }
  expect_point_near(pts[0], {a.x + 0.33f * d.x + 0.28f * -d.y, a.y + 0.33f * d.y + 0.28f * d.x});
}

TEST(CurveControls, ResetDirectedFollowsFarthestHint) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  auto& c = l.content_mut();
  c.from = {0.1f, 0.5f};
  c.to = {0.9f, 0.5f};
  c.points = {{0.2f, 0.2f}, {0.3f, 0.3f}, {0.4f, 0.4f}};
  // Normal of the line is (0, 1) (downwards); hints above it, the farthest 0.2 away.
  const OverlayPoint hints[] = {{0.5f, 0.45f}, {0.5f, 0.3f}, {NaN, 0.9f}};
  l.reset_curve_controls_directed(hints);
  ASSERT_EQ(l.content().points.size(), 2u);
  // r = clamp(0.2 * 0.9, 0.16, 0.48) = 0.18; bow = 0.8 * 0.18 = 0.144, towards the hints.
  expect_point_near(l.content().points[0], {0.1f + 0.33f * 0.8f, 0.5f - 0.144f});
  expect_point_near(l.content().points[1], {0.1f + 0.67f * 0.8f, 0.5f - 0.144f});

  // A hint nearly on the line keeps the default bow.
  const OverlayPoint near[] = {{0.5f, 0.51f}};
  l.reset_curve_controls_directed(near);
  expect_point_near(l.content().points[0], {0.1f + 0.33f * 0.8f, 0.5f + 0.28f * 0.8f});
}

TEST(CurveControls, InsertKnot) {
  // A straight line becomes curved, with the new control on the line near the pointer.
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  l.content_mut().from = {0.1f, 0.5f};
  l.content_mut().to = {0.9f, 0.5f};
  const auto at = l.insert_curve_knot(0.5f, 0.7f);
  ASSERT_EQ(at, std::optional<std::size_t>(0));
  EXPECT_EQ(l.path_kind, OverlayPathKind::curved);
  ASSERT_EQ(l.content().points.size(), 1u);
  expect_point_near(l.content().points[0], {0.5f, 0.5f});

  // Inserting between the first control and `to` lands at index 1.
  const auto second = l.insert_curve_knot(0.75f, 0.5f);
  ASSERT_EQ(second, std::optional<std::size_t>(1));
  EXPECT_EQ(l.content().points.size(), 2u);

  // Too close to a knot: nothing.
  const OverlayLayer before = l;
  EXPECT_FALSE(l.insert_curve_knot(0.105f, 0.5f).has_value());
  EXPECT_FALSE(l.insert_curve_knot(NaN, 0.5f).has_value());
  EXPECT_EQ(l, before);

  // Eight controls already: nothing.
  OverlayLayer full = OverlayLayer::for_mode(OverlayMode::arrow);
  full.path_kind = OverlayPathKind::curved;
  for (int i = 0; i < 8; ++i) {
    full.content_mut().points.push_back({0.1f * static_cast<float>(i + 1), 0.2f});
  }
  EXPECT_FALSE(full.insert_curve_knot(0.5f, 0.9f).has_value());
  EXPECT_EQ(full.content().points.size(), 8u);

  // A curved line without controls first gets the default two.
  OverlayLayer bare = OverlayLayer::for_mode(OverlayMode::arrow);
  bare.path_kind = OverlayPathKind::curved;
  const auto got = bare.insert_curve_knot(0.47f, 0.5f);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(bare.content().points.size(), 3u);
}

TEST(CurveControls, SetControl) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  l.path_kind = OverlayPathKind::curved;
  l.set_curve_control(0, 2.0f, -1.0f);  // gets the default controls first, then sets
  ASSERT_EQ(l.content().points.size(), 2u);
  EXPECT_EQ(l.content().points[0], (OverlayPoint{1.0f, 0.0f}));
  const OverlayLayer before = l;
  l.set_curve_control(2, 0.5f, 0.5f);  // outside the list
  EXPECT_EQ(l, before);
  l.set_curve_control(1, NaN, 0.25f);  // a NaN keeps that coordinate
  EXPECT_EQ(l.content().points[1].x, before.content().points[1].x);
  EXPECT_EQ(l.content().points[1].y, 0.25f);

  OverlayLayer straight;
  straight.set_curve_control(0, 0.5f, 0.5f);
  EXPECT_TRUE(straight.has_content());
  EXPECT_TRUE(straight.content().points.empty());
}

TEST(TaperArrow, StraightPathOutline) {
  const OverlayPoint path[] = {{0, 0}, {100, 0}};
  const auto outline = taper_arrow_polygon(path, 4);
  // head length max(min(13.6, 45), 18) = 18, shaft 82, neck 2.32, head 10.2, tail 0.55.
  const std::vector<OverlayPoint> want = {{0, -0.55f}, {82, -2.32f}, {82, -10.2f}, {100, 0},
                                          {82, 10.2f}, {82, 2.32f},  {0, 0.55f}};
  ASSERT_EQ(outline.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    expect_point_near(outline[i], want[i], 1e-3f);
  }
}

TEST(TaperArrow, BentPathAndDegenerateInput) {
  const OverlayPoint bent[] = {{0, 0}, {50, 0}, {50, 50}};
  const auto outline = taper_arrow_polygon(bent, 4);
  // Both shaft points lie before the head base at 82 along the path: 2 + 2 edge points, base
  // points, two head corners and the tip.
  ASSERT_EQ(outline.size(), 9u);
  EXPECT_EQ(outline[4], (OverlayPoint{50, 50}));  // tip
  expect_point_near(outline[3], {50 + 10.2f, 32}, 1e-3f);
  const OverlayPoint too_short[] = {{0, 0}, {0.5f, 0}};
  const OverlayPoint one[] = {{0, 0}};
  const OverlayPoint bad[] = {{0, 0}, {NaN, 5}, {10, 10}};
  const OverlayPoint ok[] = {{0, 0}, {10, 10}};
  EXPECT_TRUE(taper_arrow_polygon(too_short, 4).empty());
  EXPECT_TRUE(taper_arrow_polygon(one, 4).empty());
  EXPECT_TRUE(taper_arrow_polygon(bad, 4).empty());
  EXPECT_TRUE(taper_arrow_polygon(ok, NaN).empty());
  EXPECT_FALSE(taper_arrow_polygon(ok, 0).empty());  // width raised to 1
}

TEST(Dashes, PatternsAtWidthOne) {
  using St = OverlayStrokeStyle;
  struct Case {
    St style;
    std::vector<DashRun> want;
  };
  const Case cases[] = {
      {St::solid, {{true, 1000000}}},
      {St::dashed, {{true, 8}, {false, 5.2f}}},
      {St::dotted, {{true, 1.6f}, {false, 3.4f}}},
      {St::dash_dot, {{true, 10}, {false, 4}, {true, 2}, {false, 4}}},
      {St::long_dash, {{true, 18}, {false, 6}}},
      {St::short_dash, {{true, 4}, {false, 3}}},
      {St::dash_dot_dot, {{true, 10}, {false, 4}, {true, 2}, {false, 4}, {true, 2}, {false, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    for (float width : {1.0f, 0.0f, -3.0f, NaN}) {  // all measured as width 1
      const auto got = dash_pattern(c.style, width);
      ASSERT_EQ(got.size(), c.want.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].on, c.want[i].on);
        EXPECT_NEAR(got[i].length, c.want[i].length, 1e-5);
      }
    }
  }
  // Wide strokes scale the runs.
  const auto wide = dash_pattern(St::dashed, 10);
  EXPECT_NEAR(wide[0].length, 24, 1e-5);
  EXPECT_NEAR(wide[1].length, 15.6f, 1e-5);
}

TEST(Dashes, PatternOn) {
  using St = OverlayStrokeStyle;
  struct Case {
    St style;
    float distance;
    bool on;
  };
  const Case cases[] = {
      {St::dashed, 0, true},      {St::dashed, 7.99f, true},   {St::dashed, 8, false},
      {St::dashed, 13.1f, false}, {St::dashed, 13.3f, true},   {St::dashed, -1, false},
      {St::dashed, -13.0f, true}, {St::solid, -5, true},       {St::solid, 1e9f, true},
      {St::dash_dot, 11, false},  {St::dash_dot, 14.5f, true}, {St::dash_dot, 17, false},
      {St::dashed, NaN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.style) << " at " << c.distance);
    EXPECT_EQ(pattern_on(c.style, c.distance, 1), c.on);
  }
}

TEST(OverlaysAt, VisibleInDrawingOrder) {
  const std::vector<TimedOverlay> entries = {{0, 100, 0}, {50, 50, 0}};
  const auto indices = [&](std::uint64_t t) {
    std::vector<std::size_t> out;
    for (const auto& [i, e] : overlays_at(entries, t)) {
      EXPECT_EQ(e, &entries[i]);
      out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(indices(50), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(indices(51), (std::vector<std::size_t>{0}));
  EXPECT_EQ(indices(100), (std::vector<std::size_t>{}));
  EXPECT_EQ(indices(0), (std::vector<std::size_t>{0}));

  // Sorted by stacking order, ties by index.
  const std::vector<TimedOverlay> stacked = {{0, 10, 3}, {0, 10, -2}, {0, 10, 3}, {0, 10, 0}};
  std::vector<std::size_t> order;
  for (const auto& entry : overlays_at(stacked, 5)) order.push_back(entry.first);
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 0, 2}));

  constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();
  EXPECT_FALSE(overlay_visible_at(MAX, 0, MAX));  // start + 1 saturates
  EXPECT_TRUE(overlay_visible_at(MAX - 1, 0, MAX - 1));
}

}  // namespace geometry_test
}  // namespace
}  // namespace vexil_app::overlay
