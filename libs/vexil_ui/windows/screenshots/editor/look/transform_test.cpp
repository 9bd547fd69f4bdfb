// The Transform tab: absolute quarter turns (a stored odd angle counts as 0), flips, and undo
// steps only for real changes.
#include "vexil_ui/windows/screenshots/editor/look/transform.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::look {
namespace {
namespace transform_test {

AnnotateState editor() {
  Shot shot;
  shot.width = 4;
  shot.height = 2;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(4) * 2 * 4, 0);
  return new_state(shot, {}, OpeningLook{}, false);
}

TEST(TransformTab, RotationsAreAbsoluteAndOnlyChangesTakeUndoSteps) {
  AnnotateState s = editor();
  s.transform.rotate = 45;
  EXPECT_EQ(shown_rotation(s), 0);
  const auto undo0 = s.undo_stack.size();
  EXPECT_FALSE(click_rotation(s, 0).redraw);
  EXPECT_EQ(s.transform.rotate, 45);
  EXPECT_EQ(s.undo_stack.size(), undo0);
  EXPECT_TRUE(click_rotation(s, 180).refresh);
  click_rotation(s, 180);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  EXPECT_EQ(s.transform.rotate, 180);
  EXPECT_FALSE(click_rotation(s, 45).redraw);
}

TEST(TransformTab, FlipsInvertTheirOwnFlagAndRememberOnlyAfterAPreset) {
  AnnotateState s = editor();
  const auto undo0 = s.undo_stack.size();
  EXPECT_FALSE(click_flip(s, 0).remember_look);
  s.chosen_bg_preset = "p1";
  EXPECT_TRUE(click_flip(s, 1).remember_look);
  EXPECT_FALSE(s.chosen_bg_preset);
  EXPECT_TRUE(s.transform.flip_h);
  EXPECT_TRUE(s.transform.flip_v);
  click_flip(s, 0);
  EXPECT_FALSE(s.transform.flip_h);
  EXPECT_TRUE(s.transform.flip_v);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 3);
}

}  // namespace transform_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::look
