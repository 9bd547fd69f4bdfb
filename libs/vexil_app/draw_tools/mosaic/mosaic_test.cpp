// The mosaic tool: the box dragged, the whole text line under a drag laid on one, and the bar
// a swipe along no line covers, with what each counts as too short to draw.
#include "vexil_app/draw_tools/mosaic/mosaic.h"

#include <gtest/gtest.h>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::mosaic {
namespace {

constexpr float kW = 400, kH = 200;

// The pixel box a drag's mosaic covers, none when it draws nothing.
std::optional<overlay::OverlayRect> covered(const Drag& drag, float stroke_px = 5) {
  const ShapeStyle style{false, overlay::OverlayShape::rectangle, stroke_px};
  if (!tool()->draws(drag)) return std::nullopt;
  shot_annotate::ShotLayer entry;
  entry.mode = *tool()->kind(style, drag.shift);
  EXPECT_EQ(entry.mode, overlay::OverlayMode::mosaic);
  entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
  tool()->draw(entry, drag, style);
  return shot_annotate::layer_pixel_box(entry.layer, kW, kH);
}

Drag swipe(overlay::OverlayPoint from, overlay::OverlayPoint to) {
  Drag d{from, to, kW, kH};
  d.swipes = true;
  return d;
}

TEST(MosaicTool, OnALineItHidesTheWholeLineWhereverTheDragWent) {
  // A line 200 px long and 20 px high at (100, 50), found in a copy half the picture's size.
  const TextLine line{{50, 25, 100, 10}, 200, 100};
  for (const auto& [from, to] : {std::pair{0.4f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.9f}}) {
    Drag d = swipe({from, 0.3f}, {to, 0.32f});
    d.line = line;
    const auto px = covered(d);
    ASSERT_TRUE(px) << from << " to " << to;
    EXPECT_NEAR(px->x, 100, 0.5f);
    EXPECT_NEAR(px->width, 200, 0.5f);
    EXPECT_NEAR(px->y, 50, 0.5f);
    EXPECT_NEAR(px->height, 20, 0.5f);
  }
}

TEST(MosaicTool, ASwipeAlongNoLineCoversABarAsHighAsFourStrokes) {
  // 200 px across, 10 px down: it runs along, so the bar lies on the row it began on.
  const struct {
    const char* name;
    float stroke_px;
    float height_px;
  } cases[] = {{"stroke 5", 5, 20}, {"stroke 1: at least 8 px", 1, 8}};
  for (const auto& c : cases) {
    const auto px = covered(swipe({0.25f, 0.5f}, {0.75f, 0.55f}), c.stroke_px);
    ASSERT_TRUE(px) << c.name;
    EXPECT_NEAR(px->x, 100, 0.5f) << c.name;
    EXPECT_NEAR(px->width, 200, 0.5f) << c.name;
    EXPECT_NEAR(px->y + px->height / 2, 100, 0.5f) << c.name;
    EXPECT_NEAR(px->height, c.height_px, 0.5f) << c.name;
  }
  // A steeper swipe, or a drag that is no swipe, covers the box dragged.
  for (const Drag& d :
       {swipe({0.25f, 0.5f}, {0.75f, 0.6f}), Drag{{0.25f, 0.5f}, {0.75f, 0.55f}, kW, kH}}) {
    const auto px = covered(d);
    ASSERT_TRUE(px);
    EXPECT_NEAR(px->y, 100, 0.5f);
    EXPECT_NEAR(px->height, (d.end.y - 0.5f) * kH, 0.5f);
  }
}

TEST(MosaicTool, AFlatSwipeIsLongEnoughByItsRunAlone) {
  // 3 px across and 6 px down: a box long enough, but a swipe too short across.
  const overlay::OverlayPoint from{0.5f, 0.5f}, to{0.5f + 3 / kW, 0.5f + 6 / kH};
  EXPECT_TRUE(covered({from, to, kW, kH}));
  EXPECT_FALSE(covered(swipe(from, to)));
  EXPECT_TRUE(covered(swipe(from, {0.5f + 5 / kW, 0.5f + 6 / kH})));
  // On a line a click hides it.
  Drag click = swipe(from, from);
  click.line = TextLine{{50, 25, 100, 10}, 200, 100};
  EXPECT_TRUE(covered(click));
  EXPECT_EQ(type_of(Tool::mosaic), tool());
}

TEST(MosaicTool, ADragRunsAlongWhileItRisesAt8PercentOfItsRunOr8PxAtMost) {
  const struct {
    float run_px, rise_px;
    bool along;
  } cases[] = {{200, 15, true},  {200, -15, true},  {200, 17, false},
               {50, 7.5f, true}, {-50, 7.5f, true}, {50, 9, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(runs_along({0.5f, 0.5f}, {0.5f + c.run_px / kW, 0.5f + c.rise_px / kH}, kW, kH),
              c.along)
        << c.run_px << " across, " << c.rise_px << " down";
  }
}

}  // namespace
}  // namespace vexil_app::draw_tools::mosaic
