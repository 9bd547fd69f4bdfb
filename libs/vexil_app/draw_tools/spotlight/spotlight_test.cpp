// The spotlight tool: the lit box is the box dragged, in whichever direction; a short drag draws
// none.
#include "vexil_app/draw_tools/spotlight/spotlight.h"

#include <gtest/gtest.h>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::spotlight {
namespace {

TEST(SpotlightTool, TheLitBoxIsTheBoxDragged) {
  constexpr float kW = 400, kH = 200;
  const ShapeStyle style{true, overlay::OverlayShape::ellipse};
  // Up and to the left, 120 x 20 px; Shift and the style's shape change nothing.
  const Drag drag{{0.4f, 0.2f}, {0.1f, 0.1f}, kW, kH, true};
  ASSERT_TRUE(tool()->draws(drag));
  shot_annotate::ShotLayer entry;
  entry.mode = *tool()->kind(style, true);
  entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
  entry.layer.shape = overlay::OverlayShape::rounded_rect;  // as the bar styles it
  tool()->draw(entry, drag, style);
  EXPECT_EQ(entry.mode, overlay::OverlayMode::highlight);
  EXPECT_EQ(entry.layer.shape, overlay::OverlayShape::rounded_rect);
  const auto px = shot_annotate::layer_pixel_box(entry.layer, kW, kH);
  EXPECT_NEAR(px.x, 40, 0.5f);
  EXPECT_NEAR(px.y, 20, 0.5f);
  EXPECT_NEAR(px.width, 120, 0.5f);
  EXPECT_NEAR(px.height, 20, 0.5f);
  EXPECT_FALSE(tool()->draws({{0.5f, 0.5f}, {0.5f + 3 / kW, 0.5f + 3 / kH}, kW, kH}));
  EXPECT_EQ(type_of(Tool::spotlight), tool());
}

}  // namespace
}  // namespace vexil_app::draw_tools::spotlight
