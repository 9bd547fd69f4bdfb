// Typing a text box without Qt: characters at the caret, the 200-character limit counted in
// characters, Backspace over a multi-byte character, and what ending the typing leaves behind.
#include "vexil_ui/windows/shot_area_picker/annotate_text.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::shot_area_picker {
namespace {

PickerAnnotateState typing() {
  PickerAnnotateState a;
  a.canvas_width = 800;
  a.canvas_height = 600;
  a.tool = kTextTool;
  begin_text(a, {0.25f, 0.25f});
  return a;
}

TEST(AnnotateText, KeysEditAtTheCaret) {
  PickerAnnotateState a = typing();
  replace_edit_text(a, "a");
  replace_edit_text(a, "\n");
  replace_edit_text(a, "b");
  EXPECT_EQ(a.text_edit->text, "a\nb");
  move_caret(a, -2);
  replace_edit_text(a, "é");
  EXPECT_EQ(a.text_edit->text, "aé\nb");
  EXPECT_TRUE(erase_before_caret(a));
  EXPECT_EQ(a.text_edit->text, "a\nb");
  move_caret(a, -5);
  EXPECT_FALSE(erase_before_caret(a));
  EXPECT_EQ(a.text_edit->caret, 0u);
  // Typing is not a change of the layers.
  EXPECT_TRUE(a.doc.layers().empty());
}

TEST(AnnotateText, APasteKeepsTwoHundredCharacters) {
  PickerAnnotateState a = typing();
  std::string paste;
  for (int i = 0; i < 300; ++i) paste += i % 2 ? "x" : "好";
  replace_edit_text(a, paste);
  EXPECT_EQ(a.text_edit->caret, kMaxTextChars);
  EXPECT_EQ(a.text_edit->text, paste.substr(0, 100 * (3 + 1)));
  replace_edit_text(a, "y");  // full: nothing more goes in
  EXPECT_EQ(a.text_edit->caret, kMaxTextChars);
}

TEST(AnnotateText, EndingTheTypingMakesOneLayerUnlessBlank) {
  PickerAnnotateState blank = typing();
  replace_edit_text(blank, "  ");
  commit_text_edit(blank);
  EXPECT_FALSE(blank.text_edit);
  EXPECT_TRUE(blank.doc.layers().empty());
  EXPECT_TRUE(blank.doc.undo_history().empty());

  PickerAnnotateState a = typing();
  a.style.color = "#22C55E";
  a.style.size = 40;
  replace_edit_text(a, "Hello");
  EXPECT_FALSE(delete_selected_layer(a));  // deleting while typing does nothing
  commit_text_edit(a);
  ASSERT_EQ(a.doc.layers().size(), 1u);
  const auto& layer = a.doc.layers().front();
  EXPECT_EQ(layer.mode, vexil_app::overlay::OverlayMode::text);
  EXPECT_EQ(layer.layer.content().text, "Hello");
  EXPECT_EQ(layer.layer.content().text_size, 40.0f);
  EXPECT_EQ(layer.layer.color.value & 0xFFFFFF, 0x22C55Eu);
  EXPECT_EQ(a.selected, 0u);
  EXPECT_TRUE(undo(a));
  EXPECT_TRUE(a.doc.layers().empty());
}

}  // namespace
}  // namespace vexil_ui::windows::shot_area_picker
