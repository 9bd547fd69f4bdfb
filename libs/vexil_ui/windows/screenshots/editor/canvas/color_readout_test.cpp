// The colour readout without Qt: the pixel under the pointer as "#RRGGBB" (edges, outside, a
// short buffer), following the pointer, and the "Copied" note after Tab until it expires.
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {

using namespace std::chrono_literals;

// 2 x 2 BGRA: top left red, top right green, bottom left blue, bottom right #123456.
Shot four_pixels() {
  Shot s;
  s.width = 2;
  s.height = 2;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(
      std::vector<uint8_t>{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0x56, 0x34, 0x12, 255});
  s.rect = {0, 0, 2, 2};
  return s;
}

TEST(ColorReadout, PixelUnderAFractionOrNone) {
  const Shot shot = four_pixels();
  const struct {
    Point at;
    std::optional<std::string> hex;
  } cases[] = {
      {{0, 0}, "#FF0000"}, {{0.99f, 0.2f}, "#00FF00"},     {{0.2f, 0.7f}, "#0000FF"},
      {{1, 1}, "#123456"}, {{-0.01f, 0.5f}, std::nullopt}, {{0.5f, 1.01f}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pixel_hex(shot, c.at), c.hex) << c.at.x << "," << c.at.y;

  Shot short_buffer = shot;
  short_buffer.pixels = std::make_shared<const std::vector<uint8_t>>(8, 0);
  EXPECT_EQ(pixel_hex(short_buffer, {0.9f, 0.9f}), std::nullopt);
  EXPECT_EQ(pixel_hex(Shot{}, {0.5f, 0.5f}), std::nullopt);
}

TEST(ColorReadout, FollowsThePointerAndTheCopiedNoteExpires) {
  AnnotateState s = new_state(four_pixels(), {}, OpeningLook{}, true);
  s.canvas_bounds_slot = {0, 0, 200, 200};
  s.preview_size = {2, 2};
  const auto at = [&](float x, float y) { return image_to_view(s, {x, y}); };
  const ReadoutClock::time_point t0{};

  // Tab without a readout copies nothing.
  EXPECT_FALSE(copy_picked_color(s, t0));
  EXPECT_FALSE(s.picked_copied_at);

  ASSERT_TRUE(update_picked_color(s, at(0.25f, 0.25f)));
  EXPECT_EQ(s.picked_color, "#FF0000");
  EXPECT_FALSE(update_picked_color(s, at(0.3f, 0.3f)));  // the same colour: nothing to redraw

  ASSERT_TRUE(copy_picked_color(s, t0));
  EXPECT_TRUE(copied_feedback_showing(s, t0 + 1199ms));
  EXPECT_TRUE(copied_feedback_showing(s, t0 - 5s));  // a copy "later than now" is just made
  EXPECT_FALSE(expire_copied_feedback(s, t0 + 1199ms));
  EXPECT_TRUE(s.picked_copied_at);
  EXPECT_TRUE(expire_copied_feedback(s, t0 + 1200ms));
  EXPECT_FALSE(s.picked_copied_at);
  EXPECT_FALSE(expire_copied_feedback(s, t0 + 2s));  // an empty time stays empty

  // Another colour drops the note; leaving the canvas drops the readout.
  ASSERT_TRUE(copy_picked_color(s, t0));
  ASSERT_TRUE(update_picked_color(s, at(0.75f, 0.75f)));
  EXPECT_EQ(s.picked_color, "#123456");
  EXPECT_FALSE(s.picked_copied_at);
  EXPECT_TRUE(clear_picked_color(s));
  EXPECT_FALSE(s.picked_color);
  EXPECT_FALSE(clear_picked_color(s));

  // While a capture is dragged the readout stays as it was.
  ASSERT_TRUE(update_picked_color(s, at(0.25f, 0.25f)));
  s.drag = AnnotateDrag{};
  s.drag->kind = kCaptureMove;
  EXPECT_FALSE(update_picked_color(s, at(0.75f, 0.75f)));
  EXPECT_EQ(s.picked_color, "#FF0000");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
