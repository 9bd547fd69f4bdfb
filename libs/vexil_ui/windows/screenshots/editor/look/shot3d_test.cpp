// The 3D tab: active chips with 3D off and on, slider mappings and texts, live slider values
// committed at the release as one undo step, and turning 3D on by a drag or by focus picking.
#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::look {
namespace {

AnnotateState editor() {
  Shot shot;
  shot.width = 4;
  shot.height = 2;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(4) * 2 * 4, 0);
  return new_state(shot, {}, OpeningLook{}, false);
}

TEST(ThreeDTab, WithThreeDOffOnlyFlatIsActiveAndTheOffValuesShow) {
  AnnotateState s = editor();
  s.shot3d.reset();
  EXPECT_EQ(active_preset(s), 0u);
  EXPECT_FALSE(active_lens(s));
  EXPECT_FALSE(active_bokeh(s));
  const Shot3d shown = shown_shot3d(s);
  EXPECT_EQ(d3_value_text(0, shown.yaw_deg), "0°");
  EXPECT_EQ(d3_value_text(4, shown.focal_mm), "50mm");
  EXPECT_EQ(d3_value_text(5, shown.aperture), "f/8.0");
  EXPECT_EQ(d3_value_text(6, shown.shadow), "40%");
  EXPECT_EQ(d3_value_text(7, shown.reflection), "0%");
}

TEST(ThreeDTab, TeleWithThreeDOffTurnsOnTheDefaultPoseAt85) {
  AnnotateState s = editor();
  s.shot3d.reset();
  const auto undo0 = s.undo_stack.size();
  EXPECT_TRUE(click_d3_lens(s, 2).remember_look);
  ASSERT_TRUE(s.shot3d);
  EXPECT_FLOAT_EQ(s.shot3d->focal_mm, 85);
  EXPECT_FLOAT_EQ(s.shot3d->yaw_deg, 22);
  EXPECT_EQ(active_lens(s), 2u);
  EXPECT_NE(active_preset(s), 3u);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  ASSERT_TRUE(undo(s));
  EXPECT_FALSE(s.shot3d);
}

TEST(ThreeDTab, ProductStaysActiveWithinItsTolerance) {
  AnnotateState s = editor();
  Shot3d look = preset_look(1);
  look.yaw_deg = 23.4f;
  look.focal_mm = 51.9f;
  s.shot3d = look;
  EXPECT_EQ(active_preset(s), 1u);
  s.shot3d->yaw_deg = 23.5f;
  EXPECT_EQ(active_preset(s), 5u);
  s.shot3d->focal_mm = 50;
  EXPECT_EQ(active_lens(s), 1u);
  s.shot3d->focal_mm = 51;
  EXPECT_FALSE(active_lens(s));
}

TEST(ThreeDTab, SliderMappings) {
  EXPECT_FLOAT_EQ(d3_slider_value(0, 0), -50);
  EXPECT_FLOAT_EQ(d3_slider_value(0, 0.5f), 0);
  EXPECT_FLOAT_EQ(d3_slider_value(5, 0.4f), 7.1f);
  EXPECT_EQ(d3_value_text(5, d3_slider_value(5, 0.4f)), "f/7.1");
  EXPECT_FLOAT_EQ(d3_slider_value(4, 1), 200);
  EXPECT_EQ(d3_value_text(0, 23.4f), "23.4°");
  EXPECT_EQ(d3_value_text(3, 0.42f), "42%");
  EXPECT_FLOAT_EQ(d3_fraction(0, 0), 0.5f);
}

TEST(ThreeDTab, AFocalDragWithThreeDOffUndoesTo3DOff) {
  AnnotateState s = editor();
  s.shot3d.reset();
  const auto undo0 = s.undo_stack.size();
  drag_d3_slider(s, 4, 100, 0, 184);  // t = 100/184: 116mm
  ASSERT_TRUE(s.shot3d);
  EXPECT_FLOAT_EQ(s.shot3d->focal_mm, 50);  // stored untouched while dragging
  EXPECT_FLOAT_EQ(current_shot3d(s)->focal_mm, 116);
  EXPECT_EQ(s.undo_stack.size(), undo0);
  release_d3_slider(s);
  EXPECT_FLOAT_EQ(s.shot3d->focal_mm, 116);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  ASSERT_TRUE(undo(s));
  EXPECT_FALSE(s.shot3d);
}

TEST(ThreeDTab, MovingOntoAnotherSliderCommitsOnlyThatOne) {
  AnnotateState s = editor();
  s.shot3d = preset_look(1);
  drag_d3_slider(s, 0, 0, 0, 100);
  drag_d3_slider(s, 1, 100, 0, 100);
  release_d3_slider(s);
  EXPECT_FLOAT_EQ(s.shot3d->yaw_deg, 22);
  EXPECT_FLOAT_EQ(s.shot3d->pitch_deg, 35);
  // Losing activation mid-drag drops the live value.
  drag_d3_slider(s, 2, 0, 0, 100);
  EXPECT_FLOAT_EQ(current_shot3d(s)->roll_deg, -20);
  cancel_d3_slider(s);
  EXPECT_FLOAT_EQ(current_shot3d(s)->roll_deg, 0);
  EXPECT_FALSE(release_d3_slider(s).redraw);
}

TEST(ThreeDTab, FocusPickingTurnsThreeDOnUndoablyAndClampsThePoint) {
  AnnotateState s = editor();
  s.shot3d.reset();
  const auto undo0 = s.undo_stack.size();
  EXPECT_TRUE(toggle_focus_pick(s).refresh);
  EXPECT_TRUE(s.shot3d);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  pick_focus(s, {1.4f, -0.2f});
  EXPECT_FLOAT_EQ(s.shot3d->focus_x, 1);
  EXPECT_FLOAT_EQ(s.shot3d->focus_y, 0);
  EXPECT_FALSE(s.focus_picking);
  // Flat while picking turns both off; one undo brings 3D back.
  toggle_focus_pick(s);
  click_d3_preset(s, 0);
  EXPECT_FALSE(s.shot3d);
  EXPECT_FALSE(s.focus_picking);
  ASSERT_TRUE(undo(s));
  EXPECT_TRUE(s.shot3d);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::look
