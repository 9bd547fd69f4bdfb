// The Watermark tab: the built-in values shown while off, turning on from the remembered
// watermark with one undo step, what is remembered, typing and committing the text, and the
// sliders' live values.
#include "vexil_ui/windows/screenshots/editor/look/watermark.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::look {
namespace {
namespace watermark_test {

AnnotateState editor() {
  Shot shot;
  shot.width = 4;
  shot.height = 2;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(4) * 2 * 4, 0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.watermark.reset();
  return s;
}

TEST(WatermarkTab, OffShowsTheBuiltInValues) {
  const AnnotateState s = editor();
  const ShotWatermark wm = shown_watermark(s);
  EXPECT_EQ(wm_value_text(0, wm.opacity), "22%");
  EXPECT_EQ(wm_value_text(1, wm.size), "38%");
  EXPECT_EQ(wm_value_text(2, wm.spacing), "55%");
  EXPECT_EQ(wm_value_text(3, wm.angle), "-28°");
  EXPECT_EQ(wm.color, "#FFFFFF");
  EXPECT_EQ(wm_value_text(0, 0.01f), "5%");
  EXPECT_EQ(wm_value_text(3, 75), "60°");
}

TEST(WatermarkTab, BoldOnAnOffWatermarkTurnsOnTheRememberedOneWithOneUndoStep) {
  for (const bool remembered : {true, false}) {
    AnnotateState s = editor();
    std::optional<ShotWatermark> stored;
    if (remembered) {
      stored = ShotWatermark{};
      stored->text = "mine";
      stored->anchor = WatermarkAnchor::BottomRight;
    }
    const auto undo0 = s.undo_stack.size();
    const Effects e = click_wm_bold(s, stored);
    EXPECT_TRUE(e.remember_watermark);
    ASSERT_TRUE(s.watermark);
    EXPECT_TRUE(s.watermark->bold);
    EXPECT_EQ(s.watermark->text, remembered ? "mine" : "");
    EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
    ASSERT_TRUE(undo(s));
    EXPECT_FALSE(s.watermark);
  }
}

TEST(WatermarkTab, OnlyAChangedWatermarkIsRememberedAndOnlyWhenRemembering) {
  AnnotateState s = editor();
  EXPECT_FALSE(watermark_to_remember(s, true, std::nullopt));  // off: nothing
  click_wm_anchor(s, WatermarkAnchor::TopLeft, std::nullopt);
  auto first = watermark_to_remember(s, true, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_FALSE(watermark_to_remember(s, true, first));  // the second call writes nothing
  EXPECT_FALSE(watermark_to_remember(s, false, std::nullopt));
  s.watermark->color = "#ffffff";
  EXPECT_TRUE(watermark_to_remember(s, true, first));  // byte for byte
  // A live drag value is what is remembered.
  drag_wm_slider(s, 3, 0, 0, 100, std::nullopt);
  EXPECT_FLOAT_EQ(watermark_to_remember(s, true, first)->angle, -60);
  EXPECT_FLOAT_EQ(s.watermark->angle, -28);
}

TEST(WatermarkTab, AFirstFieldClickTakesOneUndoStepAndTypingIsOneLine) {
  AnnotateState s = editor();
  const auto undo0 = s.undo_stack.size();
  click_wm_field(s, 1, std::nullopt);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  EXPECT_TRUE(s.watermark_editing);
  ime_replace_watermark(s, std::nullopt, "  two\nlines\r ", false);
  EXPECT_EQ(s.watermark->text, "  two lines  ");
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
  commit_watermark_text(s);
  EXPECT_EQ(s.watermark->text, "two lines");
  EXPECT_FALSE(s.watermark_editing);
  EXPECT_FALSE(commit_watermark_text(s).redraw);
  // At 80 characters a bare caret takes nothing more.
  click_wm_field(s, 1, std::nullopt);
  ime_replace_watermark(s, std::nullopt, std::string(100, 'x'), false);
  EXPECT_EQ(s.watermark->text.size(), 80u);
  ime_replace_watermark(s, std::nullopt, "y", false);
  EXPECT_EQ(s.watermark->text, std::string(80, 'x'));
}

TEST(WatermarkTab, SliderEndsAndCommitAtAnyRelease) {
  EXPECT_FLOAT_EQ(wm_slider_value(3, 0), -60);
  EXPECT_FLOAT_EQ(wm_slider_value(3, 0.5f), 0);
  EXPECT_FLOAT_EQ(wm_slider_value(3, 1), 60);
  EXPECT_FLOAT_EQ(wm_slider_value(0, 0), 0.05f);
  AnnotateState s = editor();
  const auto undo0 = s.undo_stack.size();
  drag_wm_slider(s, 0, 10, 10, 200, std::nullopt);
  drag_wm_slider(s, 1, 110, 10, 200, std::nullopt);
  EXPECT_FLOAT_EQ(s.watermark->size, 0.38f);
  EXPECT_FLOAT_EQ(current_watermark(s)->size, 0.5f);
  EXPECT_TRUE(release_wm_slider(s, std::nullopt).remember_watermark);
  EXPECT_FLOAT_EQ(s.watermark->size, 0.5f);
  EXPECT_FLOAT_EQ(s.watermark->opacity, 0.22f);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);  // turning on and the value: one step
  drag_wm_slider(s, 2, 10, 10, 200, std::nullopt);
  cancel_wm_slider(s);
  EXPECT_FLOAT_EQ(current_watermark(s)->spacing, 0.55f);
  EXPECT_EQ(s.undo_stack.size(), undo0 + 1);
}

}  // namespace watermark_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::look
