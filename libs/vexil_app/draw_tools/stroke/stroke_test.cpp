// A freehand stroke: when it draws (a click where the bar draws dots, else once it reaches 4 px
// from its first sample), and its samples laid on the picture (kept within the editing bounds,
// a lone one a dot, the centre on them, the box framing them where the bar asks), or shown as
// they came.
#include "vexil_app/draw_tools/stroke/stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::stroke {
namespace {

using overlay::OverlayPoint;

constexpr float kW = 400, kH = 200;

// A stroke through `samples`, which must outlive it.
Drag stroke_through(const std::vector<OverlayPoint>& samples) {
  Drag d{samples.front(), samples.back(), kW, kH};
  d.trail = samples;
  d.stroke = true;
  return d;
}

shot_annotate::ShotLayer laid(const Drag& drag, float stroke_px = 6) {
  shot_annotate::ShotLayer entry;
  entry.mode = overlay::OverlayMode::pen;
  entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
  entry.layer.stroke_px = stroke_px;
  lay(entry, drag);
  return entry;
}

TEST(Stroke, AClickDrawsWhereTheBarDrawsDotsElseTheStrokeMustReach4Px) {
  const float px = 1 / kW;
  const struct {
    const char* name;
    std::vector<OverlayPoint> samples;
    bool dots, draws;
  } cases[] = {
      {"a click", {{0.5f, 0.5f}}, false, false},
      {"a click, with dots", {{0.5f, 0.5f}}, true, true},
      {"within 3 px", {{0.5f, 0.5f}, {0.5f + 3 * px, 0.5f}, {0.5f, 0.5f + 3 / kH}}, false, false},
      // Out 4 px and back: the farthest sample counts, not the last.
      {"out and back", {{0.5f, 0.5f}, {0.5f + 5 * px, 0.5f}, {0.5f, 0.5f}}, false, true},
      {"5 px down", {{0.5f, 0.5f}, {0.5f, 0.5f + 5 / kH}}, false, true},
      // A sample without a position counts by the coordinate it has.
      {"NaN across, far down", {{0.5f, 0.5f}, {NAN, 0.9f}}, false, true},
      {"a first sample without a position", {{NAN, NAN}, {0.9f, 0.9f}}, false, false},
  };
  for (const auto& c : cases) {
    Drag d = stroke_through(c.samples);
    d.dots = c.dots;
    EXPECT_EQ(draws(d), c.draws) << c.name;
  }
  Drag none{{0.5f, 0.5f}, {0.5f, 0.5f}, kW, kH};
  none.stroke = none.dots = true;
  EXPECT_FALSE(draws(none));
}

TEST(Stroke, SamplesAreLaidOnThePicture) {
  const float inf = INFINITY;
  const struct {
    const char* name;
    std::vector<OverlayPoint> samples, points;
    OverlayPoint centre;
  } cases[] = {
      {"as drawn",
       {{0.1f, 0.2f}, {0.3f, 0.6f}, {0.5f, 0.4f}},
       {{0.1f, 0.2f}, {0.3f, 0.6f}, {0.5f, 0.4f}},
       {0.3f, 0.4f}},
      {"a lone sample is a dot", {{0.4f, 0.6f}}, {{0.4f, 0.6f}, {0.4f, 0.6f}}, {0.4f, 0.6f}},
      {"past the editing bounds",
       {{-3, 0.5f}, {4, 0.5f}},
       {{-1.5f, 0.5f}, {2.5f, 0.5f}},
       {0.5f, 0.5f}},
      {"no finite number", {{NAN, 0.5f}, {0.8f, inf}}, {{0, 0.5f}, {0.8f, 0}}, {0.4f, 0.25f}},
  };
  for (const auto& c : cases) {
    const auto entry = laid(stroke_through(c.samples));
    const auto& content = entry.layer.content();
    EXPECT_EQ(content.points, c.points) << c.name;
    EXPECT_EQ(content.from, c.points.front()) << c.name;
    EXPECT_EQ(content.to, c.points.back()) << c.name;
    EXPECT_FLOAT_EQ(entry.layer.center.x, c.centre.x) << c.name;
    EXPECT_FLOAT_EQ(entry.layer.center.y, c.centre.y) << c.name;
    // Unframed, the box stays the kind's.
    EXPECT_EQ(entry.layer.shape, overlay::OverlayShape::circle) << c.name;
  }
}

TEST(Stroke, AFramedStrokesBoxIsItsBoundsAndLine) {
  // 160 x 80 px of samples and a 4 px line: the box reaches 2 px past them on every side.
  const std::vector<OverlayPoint> samples = {{0.1f, 0.2f}, {0.3f, 0.6f}, {0.5f, 0.4f}};
  Drag d = stroke_through(samples);
  d.frames = true;
  const auto box = shot_annotate::layer_pixel_box(laid(d, 4).layer, kW, kH);
  EXPECT_NEAR(box.x, 38, 0.5f);
  EXPECT_NEAR(box.y, 38, 0.5f);
  EXPECT_NEAR(box.width, 164, 0.5f);
  EXPECT_NEAR(box.height, 84, 0.5f);
  // A dot is framed by its line; a picture one pixel across frames nothing.
  const std::vector<OverlayPoint> click = {{0.5f, 0.5f}};
  Drag dot = stroke_through(click);
  dot.frames = true;
  const auto dot_box = shot_annotate::layer_pixel_box(laid(dot, 12).layer, kW, kH);
  EXPECT_NEAR(dot_box.width, 12, 0.5f);
  EXPECT_NEAR(dot_box.height, 12, 0.5f);
  dot.width_px = 1;
  EXPECT_EQ(laid(dot).layer.shape, overlay::OverlayShape::circle);
}

TEST(Stroke, RawSamplesShowAsTheyCame) {
  const std::vector<OverlayPoint> samples = {{0.1f, 0.2f}, {NAN, 0.3f}, {4, 0.6f}};
  Drag d = stroke_through(samples);
  d.raw_samples = true;
  d.frames = true;
  const auto entry = laid(d);
  const auto& points = entry.layer.content().points;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_TRUE(std::isnan(points[1].x));
  EXPECT_EQ(points[2], (OverlayPoint{4, 0.6f}));
  EXPECT_EQ(entry.layer.content().to, (OverlayPoint{4, 0.6f}));
  EXPECT_EQ(entry.layer.center, overlay::OverlayLayer::for_mode(entry.mode).center);
  EXPECT_EQ(entry.layer.shape, overlay::OverlayShape::circle);
}

}  // namespace
}  // namespace vexil_app::draw_tools::stroke
