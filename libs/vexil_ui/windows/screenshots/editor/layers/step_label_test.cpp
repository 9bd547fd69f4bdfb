// Step labels: labels cut at 12, empty or unchanged labels taking no undo, and + stepping "9" to
// "10".
#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"

#include <gtest/gtest.h>

#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"

namespace vexil_ui::windows::screenshots::editor::layers {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;

AnnotateState with_step(const char* label) {
  Shot shot;
  shot.width = 100;
  shot.height = 100;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(100) * 100 * 4, 0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  vexil_app::shot_annotate::ShotLayer step;
  step.mode = OverlayMode::step;
  step.layer = OverlayLayer::for_mode(OverlayMode::step);
  step.layer.content_mut().text = label;
  s.doc.layers_mut().push_back(step);
  s.selected_layer = 0;
  return s;
}

TEST(EditorStepLabel, TypedLabelsAreCutAndCommittedOnChange) {
  AnnotateState s = with_step("1");
  ASSERT_TRUE(begin_step_label(s, 0));
  EXPECT_EQ(set_step_label_text(s, "ABCDEFGHIJKLMNOP", 16), "ABCDEFGHIJKL");
  EXPECT_TRUE(commit_step_label(s));
  EXPECT_EQ(s.doc.layers()[0].layer.content().text, "ABCDEFGHIJKL");
  EXPECT_EQ(s.undo_stack.size(), 1u);
  begin_step_label(s, 0);
  EXPECT_FALSE(commit_step_label(s));  // unchanged
  begin_step_label(s, 0);
  s.step_label_edit->second.clear();
  EXPECT_FALSE(commit_step_label(s));  // empty
  EXPECT_EQ(s.undo_stack.size(), 1u);
}

TEST(EditorStepLabel, EscapeDropsTheTypedLabel) {
  AnnotateState s = with_step("12");
  ASSERT_TRUE(begin_step_label(s, 0));
  EXPECT_EQ(s.step_label_sel, (text::textinput::InputSel{2, 2}));  // the caret at the end
  set_step_label_text(s, "12日本", 4);
  EXPECT_EQ(step_label_text(s), "12日本");
  // Escape drops it: the marker keeps its label and no undo step is taken.
  EXPECT_TRUE(discard_step_label(s));
  EXPECT_EQ(step_label_text(s), "12");
  EXPECT_TRUE(s.undo_stack.empty());
  // Without a selected marker the field shows the next marker's label.
  s.selected_layer.reset();
  EXPECT_EQ(step_label_text(s), s.doc.next_step_label().label);
}

TEST(EditorStepLabel, StartingALabelEndsTheTextBeingTyped) {
  AnnotateState s = with_step("1");
  vexil_app::shot_annotate::ShotLayer text;
  text.mode = OverlayMode::text;
  text.layer = OverlayLayer::for_mode(OverlayMode::text);
  text.layer.content_mut().text = "Hi";
  s.doc.layers_mut().push_back(text);
  ASSERT_TRUE(begin_text_edit(s, 1, false));
  ASSERT_TRUE(begin_step_label(s, 0));
  EXPECT_FALSE(s.text_edit);
  // Starting again on the label being typed keeps what was typed.
  set_step_label_text(s, "4a", 2);
  ASSERT_TRUE(begin_step_label(s, 0));
  EXPECT_EQ(s.step_label_edit->second, "4a");
}

TEST(EditorStepLabel, PlusStepsTheLabel) {
  AnnotateState s = with_step("9");
  EXPECT_TRUE(step_number_delta(s, 1));
  EXPECT_EQ(s.doc.layers()[0].layer.content().text, "10");
  EXPECT_EQ(s.undo_stack.size(), 1u);
  begin_step_label(s, 0);
  step_number_delta(s, -1);
  EXPECT_EQ(s.step_label_edit->second, "9");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::layers
