// The highlighter's box brush: off a line it marks the box dragged, if long enough; on a line it
// marks the part of the line the drag spans, a click too. Its freehand brushes stroke, their
// samples on the line they follow.
#include "vexil_app/draw_tools/highlighter/highlighter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::highlighter {
namespace {

constexpr float kW = 400, kH = 200;

// The layer a drag draws, none when it draws nothing.
std::optional<shot_annotate::ShotLayer> drawn(const Drag& drag) {
  const ShapeStyle style;
  if (!tool()->draws(drag)) return std::nullopt;
  shot_annotate::ShotLayer entry;
  entry.mode = *tool()->kind(style, drag.shift);
  entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
  tool()->draw(entry, drag, style);
  return entry;
}

TEST(HighlighterTool, OffALineItMarksTheBoxDragged) {
  // 120 x 20 px.
  const auto box = drawn({{0.1f, 0.1f}, {0.4f, 0.2f}, kW, kH, true});
  ASSERT_TRUE(box);
  EXPECT_EQ(box->mode, overlay::OverlayMode::highlighter);
  const auto px = shot_annotate::layer_pixel_box(box->layer, kW, kH);
  EXPECT_NEAR(px.x, 40, 0.5f);
  EXPECT_NEAR(px.y, 20, 0.5f);
  EXPECT_NEAR(px.width, 120, 0.5f);
  EXPECT_NEAR(px.height, 20, 0.5f);
  // 3 px across and down draws nothing, nor does a click; 5 px across does.
  EXPECT_FALSE(drawn({{0.5f, 0.5f}, {0.5f + 3 / kW, 0.5f + 3 / kH}, kW, kH}));
  EXPECT_FALSE(drawn({{0.5f, 0.5f}, {0.5f, 0.5f}, kW, kH}));
  EXPECT_TRUE(drawn({{0.5f, 0.5f}, {0.5f + 5 / kW, 0.5f}, kW, kH}));
}

TEST(HighlighterTool, OnALineItMarksTheSpanOverTheLinesRows) {
  // A line 200 px long and 20 px high at (100, 50), found in a copy half the picture's size.
  const TextLine line{{50, 25, 100, 10}, 200, 100};
  const struct {
    const char* name;
    float from_x, to_x;  // fractions
    float left_px, right_px;
  } cases[] = {
      {"within the line", 0.4f, 0.6f, 160, 240},
      {"past its ends", 0.1f, 0.9f, 100, 300},
      {"backwards", 0.6f, 0.4f, 160, 240},
  };
  for (const auto& c : cases) {
    Drag drag{{c.from_x, 0.3f}, {c.to_x, 0.3f}, kW, kH};
    drag.line = line;
    const auto l = drawn(drag);
    ASSERT_TRUE(l) << c.name;
    const auto px = shot_annotate::layer_pixel_box(l->layer, kW, kH);
    EXPECT_NEAR(px.x, c.left_px, 0.5f) << c.name;
    EXPECT_NEAR(px.x + px.width, c.right_px, 0.5f) << c.name;
    EXPECT_NEAR(px.y, 50, 0.5f) << c.name;
    EXPECT_NEAR(px.height, 20, 0.5f) << c.name;
    EXPECT_FLOAT_EQ(l->layer.round, 0.5f) << c.name;
  }
  // A click marks a piece of the line around it.
  Drag click{{0.5f, 0.3f}, {0.5f, 0.3f}, kW, kH};
  click.line = line;
  const auto l = drawn(click);
  ASSERT_TRUE(l);
  const auto px = shot_annotate::layer_pixel_box(l->layer, kW, kH);
  EXPECT_NEAR(px.x + px.width / 2, 200, 0.5f);
  EXPECT_LT(px.width, 20);
  EXPECT_EQ(type_of(Tool::highlighter), tool());
}

TEST(HighlighterTool, ItsFreehandBrushesStrokeOnTheLine) {
  using overlay::OverlayHighlightStyle;
  const struct {
    OverlayHighlightStyle brush;
    bool strokes;
  } brushes[] = {
      {OverlayHighlightStyle::rect, false},      {OverlayHighlightStyle::marker, true},
      {OverlayHighlightStyle::chisel, true},     {OverlayHighlightStyle::soft, true},
      {OverlayHighlightStyle::spotlight, false},
  };
  for (const auto& b : brushes) {
    ShapeStyle style;
    style.brush = b.brush;
    EXPECT_EQ(tool()->strokes(style), b.strokes) << int(b.brush);
  }
  // A stroke's samples already lie on its line: they are kept as they are, a click too.
  const std::vector<overlay::OverlayPoint> samples = {{0.4f, 0.3f}, {0.6f, 0.3f}};
  Drag stroke{samples.front(), samples.back(), kW, kH};
  stroke.line = TextLine{{50, 25, 100, 10}, 200, 100};
  stroke.trail = samples;
  stroke.stroke = true;
  const auto l = drawn(stroke);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->layer.content().points, samples);
  stroke.trail = std::span(samples).first(1);
  stroke.dots = true;
  EXPECT_TRUE(drawn(stroke));
}

TEST(HighlighterTool, AStrokesSampleKeepsNearTheLineOnItsCentre) {
  // A 400 x 30 px line at (200, 100) in a 1000 x 1000 copy: 66 px (2.2 line heights) of room
  // each side.
  const TextLine line{{200, 100, 400, 30}, 1000, 1000};
  const struct {
    float x, want;
  } cases[] = {{0.3f, 0.3f}, {0.0f, 0.134f}, {0.9f, 0.666f}, {NAN, 0.2f}};
  for (const auto& c : cases) {
    const auto p = on_line(line, c.x);
    EXPECT_FLOAT_EQ(p.x, c.want) << c.x;
    EXPECT_FLOAT_EQ(p.y, 0.115f) << c.x;
  }
}

}  // namespace
}  // namespace vexil_app::draw_tools::highlighter
