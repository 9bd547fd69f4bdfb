// Recomposing the base image from the stacked captures: bounds within 0.01 px of the origin move
// nothing; bounds at (-120, 40) move every capture and layer by (120, -40) px; sizes round up.
#include "vexil_ui/windows/screenshots/editor/captures/restore.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::captures {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;

Capture capture(float x, float y, uint32_t w, uint32_t h) {
  Capture c;
  c.image = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  c.width = w;
  c.height = h;
  c.x = x;
  c.y = y;
  return c;
}

AnnotateState with_captures(std::vector<Capture> captures, uint32_t w, uint32_t h) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.captures = std::move(captures);
  vexil_app::shot_annotate::ShotLayer box;
  box.mode = OverlayMode::box;
  box.layer = OverlayLayer::for_mode(box.mode);
  box.layer.center = {0.5f, 0.5f};
  s.doc.layers_mut() = {box};
  return s;
}

TEST(EditorRestore, RecompositeMovesOnlyOffOriginBounds) {
  AnnotateState near = with_captures({capture(0.005f, 0, 200, 100)}, 200, 100);
  ASSERT_TRUE(recomposite(near));
  EXPECT_FLOAT_EQ(near.captures[0].x, 0.005f);
  EXPECT_NEAR(near.doc.layers()[0].layer.center.x * float(near.image.width), 100, 0.6f);

  AnnotateState off =
      with_captures({capture(-120, 40, 200, 100), capture(0, 140, 100, 100)}, 200, 100);
  const float cx_px = 0.5f * 200, cy_px = 0.5f * 100;
  ASSERT_TRUE(recomposite(off));
  EXPECT_FLOAT_EQ(off.captures[0].x, 0);
  EXPECT_FLOAT_EQ(off.captures[0].y, 0);
  EXPECT_FLOAT_EQ(off.captures[1].x, 120);
  EXPECT_FLOAT_EQ(off.captures[1].y, 100);
  EXPECT_EQ(off.image.width, 220u);
  EXPECT_EQ(off.image.height, 200u);
  EXPECT_NEAR(off.doc.layers()[0].layer.center.x * 220, cx_px + 120, 0.01f);
  EXPECT_NEAR(off.doc.layers()[0].layer.center.y * 200, cy_px - 40, 0.01f);

  Capture fractional = capture(0, 0, 100, 50);
  fractional.scale = 1.002f;
  AnnotateState rounded = with_captures({fractional}, 100, 50);
  ASSERT_TRUE(recomposite(rounded));
  EXPECT_EQ(rounded.image.width, 101u);

  AnnotateState none = with_captures({}, 10, 10);
  EXPECT_FALSE(recomposite(none));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::captures
