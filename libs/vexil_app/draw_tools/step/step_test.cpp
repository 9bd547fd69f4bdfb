// The step marker: a click puts it where it was pressed, a drag at the middle of the box dragged;
// a stroke that reaches it draws none.
#include "vexil_app/draw_tools/step/step.h"

#include <gtest/gtest.h>

#include "vexil_app/draw_tools/draw_tools.h"

namespace vexil_app::draw_tools::step {
namespace {

TEST(StepTool, AClickPutsTheMarkerWhereItWasPressed) {
  constexpr float kW = 400, kH = 200;
  struct Case {
    const char* name;
    overlay::OverlayPoint start, end;
    bool stroke;
    bool draws;
    overlay::OverlayPoint center;
  };
  const Case cases[] = {
      {"a click", {0.25f, 0.5f}, {0.25f, 0.5f}, false, true, {0.25f, 0.5f}},
      {"a jitter under the drag threshold",
       {0.25f, 0.5f},
       {0.25f + 1 / kW, 0.5f},
       false,
       true,
       {0.25f, 0.5f}},
      {"a drag", {0.1f, 0.1f}, {0.5f, 0.3f}, false, true, {0.3f, 0.2f}},
      {"a stroke", {0.1f, 0.1f}, {0.5f, 0.3f}, true, false, {}},
  };
  for (const Case& c : cases) {
    Drag drag{c.start, c.end, kW, kH};
    drag.stroke = c.stroke;
    EXPECT_EQ(tool()->draws(drag), c.draws) << c.name;
    if (!c.draws) continue;
    shot_annotate::ShotLayer entry;
    entry.mode = *tool()->kind({}, false);
    entry.layer = overlay::OverlayLayer::for_mode(entry.mode);
    tool()->draw(entry, drag, {});
    EXPECT_EQ(entry.mode, overlay::OverlayMode::step) << c.name;
    EXPECT_NEAR(entry.layer.center.x, c.center.x, 1e-4f) << c.name;
    EXPECT_NEAR(entry.layer.center.y, c.center.y, 1e-4f) << c.name;
  }
  EXPECT_EQ(type_of(Tool::step), tool());
}

}  // namespace
}  // namespace vexil_app::draw_tools::step
