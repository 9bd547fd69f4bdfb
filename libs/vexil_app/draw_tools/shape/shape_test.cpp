// The shape tools: the kind a fill and a shape draw, Shift squaring the drag, and the table
// handing the three tools this type.
#include "vexil_app/draw_tools/shape/shape.h"

#include <gtest/gtest.h>

#include "vexil_app/draw_tools/draw_tools.h"

namespace vexil_app::draw_tools::shape {
namespace {

using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayShape;

shot_annotate::ShotLayer drawn(const ShapeStyle& style, const Drag& drag) {
  shot_annotate::ShotLayer entry;
  entry.mode = *tool()->kind(style, drag.shift);
  entry.layer = OverlayLayer::for_mode(entry.mode);
  tool()->draw(entry, drag, style);
  return entry;
}

TEST(ShapeTool, FillAndShapeGiveTheKindAndShiftSquares) {
  using S = OverlayShape;
  const struct {
    const char* name;
    bool fill;
    S shape;
    bool shift;
    OverlayMode kind;
    S drawn;
  } cases[] = {
      {"outline rectangle", false, S::rectangle, false, OverlayMode::outline, S::rectangle},
      {"filled rectangle", true, S::rectangle, false, OverlayMode::box, S::rectangle},
      {"filled rounded", true, S::rounded_rect, false, OverlayMode::box, S::rounded_rect},
      {"filled ellipse", true, S::ellipse, false, OverlayMode::circle, S::ellipse},
      {"filled circle", true, S::circle, false, OverlayMode::circle, S::circle},
      {"filled polygon", true, S::polygon, false, OverlayMode::box, S::polygon},
      {"rectangle with shift", false, S::rectangle, true, OverlayMode::outline, S::square},
      {"rounded with shift", true, S::rounded_rect, true, OverlayMode::box, S::square},
      {"ellipse with shift", true, S::ellipse, true, OverlayMode::circle, S::circle},
      {"polygon with shift", false, S::polygon, true, OverlayMode::outline, S::polygon},
  };
  // A drag three times as wide as high on a 400 x 200 picture.
  const Drag drag{{0.1f, 0.1f}, {0.4f, 0.2f}, 400, 200, false};
  for (const auto& c : cases) {
    Drag d = drag;
    d.shift = c.shift;
    const auto entry = drawn({c.fill, c.shape}, d);
    EXPECT_EQ(entry.mode, c.kind) << c.name;
    EXPECT_EQ(entry.layer.shape, c.drawn) << c.name;
    if (c.drawn == S::square || c.drawn == S::circle) {
      EXPECT_FLOAT_EQ(entry.layer.aspect, 1) << c.name;
    } else if (!c.shift) {
      EXPECT_NEAR(entry.layer.aspect, 20.0f / 120.0f, 1e-4) << c.name;
    }
  }
}

TEST(ShapeTool, ShiftLocksTheDragToASquareOnThePicture) {
  // 120 x 20 px without Shift; with it the far corner moves so that both sides are equal in
  // pixels of a picture twice as wide as high.
  const Drag drag{{0.1f, 0.1f}, {0.4f, 0.2f}, 400, 200, true};
  const auto entry = drawn({false, OverlayShape::polygon}, drag);
  const float w = entry.layer.size * 400;
  EXPECT_NEAR(w * entry.layer.aspect, w, 0.5f);
  EXPECT_GT(w, 20.0f);
}

TEST(ShapeTool, TheTableGivesItToTheShapeToolsOnly) {
  for (const ToolSpec& s : kTools) {
    const bool shape_tool =
        s.tool == Tool::rectangle || s.tool == Tool::ellipse || s.tool == Tool::polygon;
    EXPECT_EQ(type_of(s.tool) == tool(), shape_tool) << s.name;
  }
}

}  // namespace
}  // namespace vexil_app::draw_tools::shape
