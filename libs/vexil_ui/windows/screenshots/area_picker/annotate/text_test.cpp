// Typing a text box without Qt: characters at the caret, the 200-character limit counted in
// characters, Backspace over a multi-byte character, and what ending the typing leaves behind.
#include "vexil_ui/windows/screenshots/area_picker/annotate/text.h"

#include <gtest/gtest.h>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/image.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {
namespace {

PickerAnnotateState typing() {
  PickerAnnotateState a;
  a.canvas_width = 800;
  a.canvas_height = 600;
  a.tool = Tool::text;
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

// A committed text "Hello" in green at size 40, its box's top left at (200, 150) of an 800 × 600
// selection whose points are its canvas pixels; the style has moved on to red at 14 since.
PickerAnnotateState with_hello() {
  PickerAnnotateState a = typing();
  a.style.color = "#22C55E";
  a.style.size = 40;
  replace_edit_text(a, "Hello");
  commit_text_edit(a);
  a.style.color = "#EF4444";
  a.style.size = 14;
  return a;
}

constexpr RectF kSel{0, 0, 800, 600};

bool press_text(PickerAnnotateState& a, PointF at) {
  return begin_annotate_drag(a, kSel, at, 800, 600);
}

// The text tool pressed on a text reopens it with its words, caret at the end and its own look;
// what is typed replaces the layer's text in one step back; reopening and leaving it alone
// adds no step; typing it empty removes it, and undo brings it back.
TEST(AnnotateText, AReopenedTextIsTypedOverInOneStep) {
  PickerAnnotateState a = with_hello();
  ASSERT_EQ(a.doc.layers().size(), 1u);
  ASSERT_EQ(a.doc.undo_history().size(), 1u);

  ASSERT_TRUE(press_text(a, {215, 165}));
  ASSERT_TRUE(a.text_edit);
  EXPECT_EQ(a.text_edit->layer, 0u);
  EXPECT_EQ(a.text_edit->text, "Hello");
  EXPECT_EQ(a.text_edit->caret, 5u);
  EXPECT_NEAR(a.text_edit->at.x, 0.25f, 1e-3);
  EXPECT_NEAR(a.text_edit->at.y, 0.25f, 1e-3);
  EXPECT_EQ(a.style.color, "#22C55E");  // the box and the rows show the layer's look
  EXPECT_EQ(a.style.size, 40.0f);
  EXPECT_EQ(a.doc.layers().size(), 1u);

  // Pressed away: the text is as it was, so no step back; a new empty box opens and adds nothing.
  ASSERT_TRUE(press_text(a, {700, 500}));
  EXPECT_EQ(a.text_edit->layer, kNewText);
  commit_text_edit(a);
  EXPECT_EQ(a.doc.layers().size(), 1u);
  EXPECT_EQ(a.doc.undo_history().size(), 1u);

  ASSERT_TRUE(press_text(a, {215, 165}));
  replace_edit_text(a, " world");
  EXPECT_EQ(a.doc.layers()[0].layer.content().text, "Hello");  // the layer waits for the end
  const auto left = a.doc.layers()[0].layer;
  commit_text_edit(a);
  ASSERT_EQ(a.doc.layers().size(), 1u);
  EXPECT_EQ(a.doc.layers()[0].layer.content().text, "Hello world");
  EXPECT_EQ(a.doc.undo_history().size(), 2u);
  // Its top left stays where it was.
  const auto box_before = vexil_app::shot_annotate::layer_pixel_box(left, 800, 600);
  const auto box_after =
      vexil_app::shot_annotate::layer_pixel_box(a.doc.layers()[0].layer, 800, 600);
  EXPECT_NEAR(box_after.x, box_before.x, 0.5);
  EXPECT_NEAR(box_after.y, box_before.y, 0.5);
  EXPECT_TRUE(undo(a));
  EXPECT_EQ(a.doc.layers()[0].layer.content().text, "Hello");

  // Typed empty (blanks only) and ended by Escape: the layer goes, and comes back on undo.
  ASSERT_TRUE(press_text(a, {215, 165}));
  a.text_edit->anchor = 0;
  replace_edit_text(a, "  ");
  EXPECT_FALSE(delete_selected_layer(a));
  EXPECT_TRUE(handle_escape(a));
  EXPECT_FALSE(a.text_edit);
  EXPECT_TRUE(a.doc.layers().empty());
  EXPECT_FALSE(a.selected);
  EXPECT_TRUE(undo(a));
  ASSERT_EQ(a.doc.layers().size(), 1u);
  EXPECT_EQ(a.doc.layers()[0].layer.content().text, "Hello");
}

// Other tools and other layers do not reopen a text: Rectangle on it draws, Text beside it opens a
// new box, and of two texts on top of each other the upper one reopens.
TEST(AnnotateText, OnlyTheTextToolOnATextReopensTheUpperOne) {
  PickerAnnotateState a = with_hello();
  a.tool = Tool::rectangle;
  ASSERT_TRUE(press_text(a, {215, 165}));
  EXPECT_FALSE(a.text_edit);
  EXPECT_EQ(a.drag, kNewShape);
  a.drag.reset();

  a.tool = Tool::text;
  ASSERT_TRUE(press_text(a, {230, 170}));
  EXPECT_EQ(a.text_edit->layer, 0u);
  // A second text whose box starts inside the first one's.
  begin_text(a, {0.27f, 0.26f});
  replace_edit_text(a, "Top");
  commit_text_edit(a);
  ASSERT_EQ(a.doc.layers().size(), 2u);
  ASSERT_TRUE(press_text(a, {225, 165}));
  EXPECT_EQ(a.text_edit->layer, 1u);
  EXPECT_EQ(a.text_edit->text, "Top");
}

// While a text is reopened the drawing leaves it out (its box shows it); once typing ends it is
// drawn again.
TEST(AnnotateText, AReopenedTextLeavesTheDrawingUntilTypingEnds) {
  PickerState s;
  auto pixels = std::make_shared<std::vector<uint8_t>>(800 * 600 * 4, 40);
  s.still = Still{pixels, 800, 600, 1};
  s.anchor = PointF{0, 0};
  s.cursor = PointF{800, 600};
  s.settled = true;
  s.annotation_on = true;
  s.annotate = with_hello();
  s.annotate.tool = Tool::rectangle;
  ASSERT_TRUE(press_text(s.annotate, {500, 400}));
  s.annotate.drag.reset();
  AnnotateImage image;
  ASSERT_TRUE(image.refresh(s, 800, 600));
  const std::vector<uint8_t> with_text = image.pixels();
  EXPECT_NE(with_text, *pixels);

  s.annotate.tool = Tool::text;
  ASSERT_TRUE(press_text(s.annotate, {215, 165}));
  EXPECT_FALSE(image.refresh(s, 800, 600));  // nothing else to draw

  commit_text_edit(s.annotate);
  ASSERT_TRUE(image.refresh(s, 800, 600));
  EXPECT_EQ(image.pixels(), with_text);
}

// The box's backdrop keeps the text readable: light text on near black, the rest on white.
TEST(AnnotateText, BackdropByLuminance) {
  struct Case {
    uint32_t text, backdrop;
  };
  const Case cases[] = {{0xFFFFFF, 0x141416},
                        {0x000000, 0xFFFFFF},
                        // 0.2126 R + 0.7152 G + 0.0722 B exactly 150: white.
                        {0x969696, 0xFFFFFF},
                        {0x979797, 0x141416},
                        // Green weighs most: bright green text is light, bright blue is not.
                        {0x00FF00, 0x141416},
                        {0x0000FF, 0xFFFFFF}};
  for (const Case& c : cases)
    EXPECT_EQ(text_box_backdrop(c.text), c.backdrop) << std::hex << c.text;
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
