// The magnifier tool: round whatever the style says, sized by the drag's longer side.
#include "vexil_app/draw_tools/magnifier/magnifier.h"

#include <gtest/gtest.h>

#include "vexil_app/draw_tools/draw_tools.h"

namespace vexil_app::draw_tools::magnifier {
namespace {

TEST(MagnifierTool, ADragDrawsARoundLensOfItsLongerSide) {
  for (const bool shift : {false, true}) {
    const ShapeStyle style{true, overlay::OverlayShape::rectangle};
    shot_annotate::ShotLayer entry;
    entry.mode = *tool()->kind(style, shift);
    entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
    // 120 x 20 px on a 400 x 200 picture.
    tool()->draw(entry, {{0.1f, 0.1f}, {0.4f, 0.2f}, 400, 200, shift}, style);
    EXPECT_EQ(entry.mode, overlay::OverlayMode::magnifier);
    EXPECT_EQ(entry.layer.shape, overlay::OverlayShape::circle);
    EXPECT_FLOAT_EQ(entry.layer.aspect, 1);
    EXPECT_NEAR(entry.layer.size * 200, 120, 0.01f);
  }
  EXPECT_EQ(type_of(Tool::magnifier), tool());
}

}  // namespace
}  // namespace vexil_app::draw_tools::magnifier
