// The arrow tool: its ends are the drag's (kept on the picture where the bar asks), a short drag
// draws none, and a curved arrow bows toward the side the pointer went.
#include "vexil_app/draw_tools/arrow/arrow.h"

#include <gtest/gtest.h>

#include "vexil_app/draw_tools/draw_tools.h"

namespace vexil_app::draw_tools::arrow {
namespace {

using overlay::OverlayPoint;

constexpr float kW = 400, kH = 200;

shot_annotate::ShotLayer drawn(const Drag& drag,
                               overlay::OverlayPathKind path = overlay::OverlayPathKind::straight) {
  const ShapeStyle style;
  shot_annotate::ShotLayer entry;
  entry.mode = *tool()->kind(style, drag.shift);
  entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
  entry.layer.path_kind = path;
  tool()->draw(entry, drag, style);
  return entry;
}

TEST(ArrowTool, ItsEndsAreTheDragsKeptOnThePictureWhereAsked) {
  // Pressed just past the left and bottom edges, let go past the right.
  const Drag past{{-0.04f, 1.03f}, {1.05f, 0.5f}, kW, kH, true};
  const struct {
    const char* name;
    bool on_picture;
    OverlayPoint from, to;
  } cases[] = {
      {"as dragged", false, {-0.04f, 1.03f}, {1.05f, 0.5f}},
      {"on the picture", true, {0, 1}, {1, 0.5f}},
  };
  for (const auto& c : cases) {
    Drag d = past;
    d.ends_on_picture = c.on_picture;
    const auto entry = drawn(d);
    EXPECT_EQ(entry.mode, overlay::OverlayMode::arrow) << c.name;
    EXPECT_EQ(entry.layer.content().from, c.from) << c.name;
    EXPECT_EQ(entry.layer.content().to, c.to) << c.name;
  }
  EXPECT_FALSE(tool()->draws({{0.5f, 0.5f}, {0.5f + 3 / kW, 0.5f + 3 / kH}, kW, kH}));
  EXPECT_TRUE(tool()->draws({{0.5f, 0.5f}, {0.5f, 0.5f + 5 / kH}, kW, kH}));
  EXPECT_EQ(type_of(Tool::arrow), tool());
}

TEST(ArrowTool, ACurvedArrowBowsTowardThePointersWay) {
  // Left to right along y 0.5; the pointer went up (y 0.2) or down (y 0.8) on the way.
  for (const float via : {0.2f, 0.8f}) {
    const OverlayPoint trail[] = {{0.2f, 0.5f}, {0.5f, via}, {0.8f, 0.5f}};
    Drag d{{0.2f, 0.5f}, {0.8f, 0.5f}, kW, kH};
    d.trail = trail;
    const auto entry = drawn(d, overlay::OverlayPathKind::curved);
    const auto& knots = entry.layer.content().points;
    ASSERT_EQ(knots.size(), 2u) << via;
    for (const OverlayPoint& k : knots) {
      EXPECT_EQ(k.y < 0.5f, via < 0.5f) << via;
    }
  }
  // A straight arrow keeps no knots.
  const OverlayPoint trail[] = {{0.5f, 0.2f}};
  Drag d{{0.2f, 0.5f}, {0.8f, 0.5f}, kW, kH};
  d.trail = trail;
  EXPECT_TRUE(drawn(d).layer.content().points.empty());
}

}  // namespace
}  // namespace vexil_app::draw_tools::arrow
