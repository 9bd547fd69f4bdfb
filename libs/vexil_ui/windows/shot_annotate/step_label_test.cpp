// Step labels and list type-ahead: labels cut at 12, empty or unchanged labels taking no undo,
// + stepping "9" to "10", and letters cycling within 0.8 s but starting again after a pause.
#include "vexil_ui/windows/shot_annotate/step_label.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::shot_annotate {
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
  s.step_label_edit->second.clear();
  step_label_input(s, "ABCDEFGHIJKLMNOP");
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

TEST(EditorStepLabel, PlusStepsTheLabel) {
  AnnotateState s = with_step("9");
  EXPECT_TRUE(step_number_delta(s, 1));
  EXPECT_EQ(s.doc.layers()[0].layer.content().text, "10");
  EXPECT_EQ(s.undo_stack.size(), 1u);
  begin_step_label(s, 0);
  step_number_delta(s, -1);
  EXPECT_EQ(s.step_label_edit->second, "9");
}

TEST(EditorStepLabel, TypeAheadCyclesOrRestarts) {
  const std::vector<std::string> fonts = {"Arial", "Bitstream", "Bodoni", "Book", "Courier"};
  TypeAhead t = type_ahead({}, 'b', std::nullopt, fonts);
  EXPECT_EQ(t.highlighted, std::optional<std::size_t>(1));
  TypeAhead again = type_ahead(t, 'b', 500, fonts);
  EXPECT_EQ(again.highlighted, std::optional<std::size_t>(2));
  TypeAhead bo = type_ahead(t, 'o', 300, fonts);
  EXPECT_EQ(bo.prefix, "bo");
  EXPECT_EQ(bo.highlighted, std::optional<std::size_t>(2));
  TypeAhead late = type_ahead(t, 'o', 1000, fonts);
  EXPECT_EQ(late.prefix, "o");
}

}  // namespace
}  // namespace vexil_ui::windows::shot_annotate
