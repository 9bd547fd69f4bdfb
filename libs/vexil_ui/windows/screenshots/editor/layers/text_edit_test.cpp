// Typing into a text layer: composition and its commit, UTF-16 offsets after an emoji, the 200
// character limit, line breaks from the input method, blank commits and Escape, and the
// placeholder of a new layer.
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"

namespace vexil_ui::windows::screenshots::editor::layers {
namespace {

using vexil_app::overlay::OverlayMode;

AnnotateState with_text(const std::string& text) {
  Shot shot;
  shot.width = 800;
  shot.height = 600;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(800) * 600 * 4, 0xF0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  ToolStyle style;
  tools::reset_style(style, Tool::text, "#EF4444");
  auto layer = canvas::text_layer_at(style, {0.2f, 0.2f}, 800, 600);
  layer.layer.content_mut().text = text;
  s.doc.layers_mut().push_back(layer);
  return s;
}

TEST(EditorTextEdit, CompositionThenCommitReplacesTheMarkedText) {
  AnnotateState s = with_text("");
  ASSERT_TRUE(begin_text_edit(s, 0, false));
  ime_replace(s, std::nullopt, "にほん", true);
  ASSERT_TRUE(s.text_edit->marked.has_value());
  EXPECT_EQ(s.text_edit->buffer, "にほん");
  ime_replace(s, std::nullopt, "日本", false);
  EXPECT_EQ(s.text_edit->buffer, "日本");
  EXPECT_FALSE(s.text_edit->marked.has_value());
  // Backspace during a composition drops the mark, not a character.
  ime_replace(s, std::nullopt, "ご", true);
  text_backspace(s);
  EXPECT_FALSE(s.text_edit->marked.has_value());
  EXPECT_EQ(s.text_edit->buffer, "日本ご");
}

TEST(EditorTextEdit, OffsetsLimitsAndBreaks) {
  AnnotateState s = with_text("");
  begin_text_edit(s, 0, false);
  ime_replace(s, std::nullopt, "😀", false);
  EXPECT_EQ(s.text_edit->sel.caret, 1u);
  EXPECT_EQ(text::ime::utf16_of_byte(s.text_edit->buffer, s.text_edit->buffer.size()), 2);
  cancel_text(s);

  s = with_text("");
  begin_text_edit(s, 0, false);
  ime_replace(s, std::nullopt, std::string(300, 'x'), false);
  EXPECT_EQ(s.text_edit->buffer.size(), 200u);
  ime_replace(s, std::nullopt, "y", false);
  EXPECT_EQ(s.text_edit->buffer.size(), 200u);
  cancel_text(s);

  s = with_text("");
  begin_text_edit(s, 0, false);
  ime_replace(s, std::nullopt, "a\r\nb\rc", false);
  EXPECT_EQ(s.text_edit->buffer, "a\nb\nc");
}

TEST(EditorTextEdit, ABlankCommitRemovesAndOneUndoRestores) {
  AnnotateState s = with_text("Hello");
  begin_text_edit(s, 0, false);
  s.text_edit->buffer = " \n ";
  EXPECT_TRUE(commit_text(s));
  EXPECT_TRUE(s.doc.layers().empty());
  ASSERT_TRUE(undo(s));
  ASSERT_EQ(s.doc.layers().size(), 1u);
  EXPECT_EQ(s.doc.layers()[0].layer.content().text, "Hello");
  // An unchanged commit takes no undo step.
  const std::size_t before = s.undo_stack.size();
  begin_text_edit(s, 0, false);
  commit_text(s);
  EXPECT_EQ(s.undo_stack.size(), before);
  // A commit stores the text without the break, wrapped again.
  begin_text_edit(s, 0, false);
  s.text_edit->buffer = "Hello\nworld";
  commit_text(s);
  EXPECT_EQ(s.doc.layers()[0].layer.content().text.find("Hello\nworld"), std::string::npos);
  EXPECT_EQ(s.undo_stack.size(), before + 1);
}

TEST(EditorTextEdit, EscapeRemovesOnlyAnUntouchedPlaceholder) {
  struct Case {
    const char* own;
    const char* buffer;
    bool kept;
  };
  const Case cases[] = {
      {"Text", "", false}, {"Text ", "", true}, {"Text", "typed", true}, {"", "", false}};
  for (const Case& c : cases) {
    AnnotateState s = with_text(c.own);
    begin_text_edit(s, 0, false);
    s.text_edit->buffer = c.buffer;
    cancel_text(s);
    EXPECT_EQ(s.doc.layers().size(), c.kept ? 1u : 0u) << c.own << "|" << c.buffer;
    if (c.kept) {
      EXPECT_EQ(s.doc.layers()[0].layer.content().text, c.own);
      EXPECT_TRUE(s.undo_stack.empty());
    }
  }
}

TEST(EditorTextEdit, ANewLayerComesAndGoesWithItsEdit) {
  AnnotateState s = with_text("Text");
  s.doc.layers_mut().clear();
  push_undo(s);  // what the text tool's press takes
  ToolStyle style;
  tools::reset_style(style, Tool::text, "#EF4444");
  s.doc.layers_mut().push_back(canvas::text_layer_at(style, {0.5f, 0.5f}, 800, 600));
  begin_text_edit(s, 0, true);
  EXPECT_EQ(shown_text(*s.text_edit), "Text");
  commit_text(s);
  EXPECT_TRUE(s.doc.layers().empty());
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(EditorTextEdit, EscapeKeepsWordsTypedIntoANewLayerAndOneUndoTakesThem) {
  for (const char* typed : {"Jane Doe", "文字 typed"}) {
    SCOPED_TRACE(typed);
    AnnotateState s = with_text("Text");
    s.doc.layers_mut().clear();
    push_undo(s);  // what the text tool's press takes
    ToolStyle style;
    tools::reset_style(style, Tool::text, "#EF4444");
    s.doc.layers_mut().push_back(canvas::text_layer_at(style, {0.5f, 0.5f}, 800, 600));
    begin_text_edit(s, 0, true);
    ime_replace(s, std::nullopt, typed, false);
    ASSERT_TRUE(cancel_text(s));
    EXPECT_FALSE(s.text_edit.has_value());
    ASSERT_EQ(s.doc.layers().size(), 1u);
    EXPECT_EQ(s.doc.layers()[0].layer.content().text, typed);
    ASSERT_EQ(s.undo_stack.size(), 1u);
    ASSERT_TRUE(undo(s));
    EXPECT_TRUE(s.doc.layers().empty());
    ASSERT_TRUE(redo(s));
    EXPECT_EQ(s.doc.layers()[0].layer.content().text, typed);
  }
}

// The kept copy is rewritten while the edit count moves: a copy taken after the text tool's press
// holds the new layer without its words, so every end of that edit that changes the document
// (words committed or kept by Escape, the layer gone again) moves the count.
TEST(EditorTextEdit, EndingANewLayersEditCountsAsAChange) {
  struct Case {
    const char* name;
    const char* typed;
    bool (*end)(AnnotateState&);
    std::size_t layers;
  };
  const Case cases[] = {
      {"words committed", "KEEP ME 42", commit_text, 1},
      {"words kept by escape", "KEEP ME 42", cancel_text, 1},
      {"nothing typed, committed", "", commit_text, 0},
      {"nothing typed, escape", "", cancel_text, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotateState s = with_text("Text");
    s.doc.layers_mut().clear();
    push_undo(s);
    ToolStyle style;
    tools::reset_style(style, Tool::text, "#EF4444");
    s.doc.layers_mut().push_back(canvas::text_layer_at(style, {0.5f, 0.5f}, 800, 600));
    begin_text_edit(s, 0, true);
    const uint64_t kept_at = s.edits;
    if (*c.typed) ime_replace(s, std::nullopt, c.typed, false);
    ASSERT_TRUE(c.end(s));
    EXPECT_NE(s.edits, kept_at);
    ASSERT_EQ(s.doc.layers().size(), c.layers);
    if (c.layers) {
      EXPECT_EQ(s.doc.layers()[0].layer.content().text, c.typed);
    }
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::layers
