// The blur brush: every press strokes, as wide as the style's stroke within 1..192 px; a drag that
// is no stroke blurs the box dragged.
#include "vexil_app/draw_tools/blur/blur.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::blur {
namespace {

using overlay::OverlayPoint;

constexpr float kW = 400, kH = 200;

shot_annotate::ShotLayer drawn(const Drag& drag, float stroke_px) {
  const ShapeStyle style{false, overlay::OverlayShape::rectangle, stroke_px};
  shot_annotate::ShotLayer entry;
  entry.mode = *tool()->kind(style, false);
  entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
  tool()->draw(entry, drag, style);
  return entry;
}

TEST(BlurTool, AStrokeIsAsWideAsTheStyleSays) {
  EXPECT_EQ(type_of(Tool::blur), tool());
  EXPECT_TRUE(tool()->strokes(ShapeStyle{}));
  const std::vector<OverlayPoint> samples = {{0.1f, 0.1f}, {0.3f, 0.2f}};
  Drag d{samples.front(), samples.back(), kW, kH};
  d.trail = samples;
  d.stroke = true;
  const struct { float style, width; } widths[] = {{28, 28}, {0.5f, 1}, {300, 192}};
  for (const auto& w : widths) {
    const auto entry = drawn(d, w.style);
    EXPECT_EQ(entry.mode, overlay::OverlayMode::blur) << w.style;
    EXPECT_EQ(entry.layer.content().points, samples) << w.style;
    EXPECT_FLOAT_EQ(entry.layer.stroke_px, w.width) << w.style;
  }
}

TEST(BlurTool, ADragThatIsNoStrokeBlursTheBoxDragged) {
  // 120 x 20 px, up and to the left; the box's blur keeps the kind's width.
  const Drag d{{0.4f, 0.2f}, {0.1f, 0.1f}, kW, kH};
  ASSERT_TRUE(tool()->draws(d));
  const auto entry = drawn(d, 40);
  EXPECT_TRUE(entry.layer.content().points.empty());
  EXPECT_EQ(entry.layer.stroke_px, overlay::OverlayLayer::for_mode(entry.mode).stroke_px);
  const auto px = shot_annotate::layer_pixel_box(entry.layer, kW, kH);
  EXPECT_NEAR(px.x, 40, 0.5f);
  EXPECT_NEAR(px.width, 120, 0.5f);
  EXPECT_NEAR(px.height, 20, 0.5f);
}

}  // namespace
}  // namespace vexil_app::draw_tools::blur
