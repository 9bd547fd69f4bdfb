// The pen: every press strokes and the layer runs through the pointer's samples; a drag that is
// no stroke (the pen chosen while another tool's drag went on) is laid as the box dragged.
#include "vexil_app/draw_tools/pen/pen.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexil_app/draw_tools/draw_tools.h"

namespace vexil_app::draw_tools::pen {
namespace {

using overlay::OverlayPoint;

constexpr float kW = 400, kH = 200;

shot_annotate::ShotLayer drawn(const Drag& drag) {
  const ShapeStyle style;
  shot_annotate::ShotLayer entry;
  entry.mode = *tool()->kind(style, drag.shift);
  entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
  tool()->draw(entry, drag, style);
  return entry;
}

TEST(PenTool, AStrokeRunsThroughThePointersSamples) {
  EXPECT_EQ(type_of(Tool::pen), tool());
  EXPECT_TRUE(tool()->strokes(ShapeStyle{}));
  const std::vector<OverlayPoint> samples = {{0.1f, 0.1f}, {0.2f, 0.4f}, {0.3f, 0.2f}};
  // Shift changes nothing.
  Drag d{samples.front(), samples.back(), kW, kH, true};
  d.trail = samples;
  d.stroke = true;
  ASSERT_TRUE(tool()->draws(d));
  const auto entry = drawn(d);
  EXPECT_EQ(entry.mode, overlay::OverlayMode::pen);
  EXPECT_EQ(entry.layer.content().points, samples);
  EXPECT_FLOAT_EQ(entry.layer.center.y, 0.25f);
}

TEST(PenTool, ADragThatIsNoStrokeIsLaidAsTheBoxDragged) {
  const Drag d{{0.1f, 0.1f}, {0.6f, 0.4f}, kW, kH};
  ASSERT_TRUE(tool()->draws(d));
  const auto entry = drawn(d);
  EXPECT_TRUE(entry.layer.content().points.empty());
  EXPECT_FLOAT_EQ(entry.layer.center.x, 0.35f);
  EXPECT_FLOAT_EQ(entry.layer.center.y, 0.25f);
  EXPECT_FALSE(tool()->draws({{0.5f, 0.5f}, {0.5f + 3 / kW, 0.5f + 3 / kH}, kW, kH}));
}

}  // namespace
}  // namespace vexil_app::draw_tools::pen
