#include "vexil_ui/text/textinput.h"

#include <gtest/gtest.h>

namespace {

using namespace vexil_ui::text::textinput;

TEST(TextInput, StoredIndicesPastTheEndAreClamped) {
  const std::string ten = "0123456789";
  InputSel sel{40, 3};
  move_caret(ten, sel, CaretMove::Right, true);
  EXPECT_EQ(sel, (InputSel{10, 4}));
  EXPECT_EQ(selected_text(ten, 40, 3), "3456789");
  EXPECT_EQ(char_slice(ten, 8, 99), "89");
  EXPECT_EQ(char_slice(ten, 5, 2), "");
}

TEST(TextInput, CharMovesTable) {
  struct Case {
    InputSel from;
    CaretMove move;
    bool extend;
    InputSel to;
  };
  const std::string text = "abcdefghij";
  const Case cases[] = {
      {{2, 7}, CaretMove::Left, false, {2, 2}},  {{2, 7}, CaretMove::Right, false, {7, 7}},
      {{2, 7}, CaretMove::Left, true, {2, 6}},   {{2, 7}, CaretMove::Right, true, {2, 8}},
      {{0, 0}, CaretMove::Left, false, {0, 0}},  {{10, 10}, CaretMove::Right, false, {10, 10}},
      {{7, 2}, CaretMove::Right, false, {7, 7}}, {{4, 4}, CaretMove::Home, true, {4, 0}},
      {{4, 4}, CaretMove::End, false, {10, 10}},
  };
  for (const auto& c : cases) {
    InputSel sel = c.from;
    move_caret(text, sel, c.move, c.extend);
    EXPECT_EQ(sel, c.to) << static_cast<int>(c.move) << " from " << c.from.anchor << ","
                         << c.from.caret;
  }
}

TEST(TextInput, WordMovesStopAtTheUnderscoreButDoubleClickWordsDoNot) {
  const std::string text = "foo_bar baz";
  InputSel sel{6, 6};
  move_caret(text, sel, CaretMove::WordLeft, false);
  EXPECT_EQ(sel, (InputSel{4, 4}));
  sel = {6, 6};
  move_caret(text, sel, CaretMove::WordRight, true);
  EXPECT_EQ(sel, (InputSel{6, 7}));
  move_caret(text, sel, CaretMove::WordRight, true);
  EXPECT_EQ(sel, (InputSel{6, 11}));
  sel = {2, 2};
  move_caret(" _ ", sel, CaretMove::WordLeft, false);
  EXPECT_EQ(sel.caret, 0u);
  EXPECT_EQ(word_at(text, 2), (CharRange{0, 7}));
}

TEST(TextInput, WordAtTable) {
  struct Case {
    const char* text;
    size_t i;
    CharRange want;
  };
  const Case cases[] = {
      {"a, b", 1, {1, 2}},    {"a, b", 2, {2, 3}},     {"a, b", 99, {3, 4}},
      {"", 0, {0, 0}},        {"x  \t y", 2, {1, 5}},  {"héllo wörld", 8, {6, 11}},
      {"数字123", 1, {0, 5}}, {"a\u3000b", 1, {1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(word_at(c.text, c.i), c.want) << c.text << " @" << c.i;
}

TEST(TextInput, WordCharsAreLettersNumbersAndTheUnderscore) {
  for (char32_t c : {U'a', U'Z', U'_', U'é', U'字', U'٣', U'Ⅻ', U'½'}) EXPECT_TRUE(is_word_char(c));
  for (char32_t c : {U' ', U'-', U',', U'😀', U'\u00A0'}) EXPECT_FALSE(is_word_char(c));
}

TEST(TextInput, DeletesAtTheEdgesAndOverSelections) {
  std::string text = "abc";
  InputSel sel{0, 0};
  delete_backward(text, sel);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(sel, (InputSel{0, 0}));
  sel = {3, 3};
  delete_forward(text, sel);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(sel, (InputSel{3, 3}));
  sel = {9, 9};  // stale: collapses at the end
  delete_forward(text, sel);
  EXPECT_EQ(sel, (InputSel{3, 3}));

  text = "a😀é";
  sel = {2, 2};
  delete_backward(text, sel);
  EXPECT_EQ(text, "aé");
  EXPECT_EQ(sel, (InputSel{1, 1}));
  delete_forward(text, sel);
  EXPECT_EQ(text, "a");
  text = "héllo";
  sel = {4, 1};
  delete_forward(text, sel);
  EXPECT_EQ(text, "ho");
  EXPECT_EQ(sel, (InputSel{1, 1}));
}

TEST(TextInput, ReplaceKeepsWholeCharsUnderTheLimit) {
  std::string text = "abcd";
  InputSel sel{4, 4};
  replace_selection(text, sel, "x", 4);  // full, nothing selected
  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(sel, (InputSel{4, 4}));

  sel = {1, 3};  // two chars freed
  replace_selection(text, sel, "你好吗", 4);
  EXPECT_EQ(text, "a你好d");
  EXPECT_EQ(sel, (InputSel{3, 3}));

  sel = {0, 1};  // the selection goes even when nothing fits
  replace_selection(text, sel, "", 4);
  EXPECT_EQ(text, "你好d");
  sel = {3, 3};
  replace_selection(text, sel, "😀😀", NO_LIMIT);
  EXPECT_EQ(text, "你好d😀😀");
  EXPECT_EQ(sel, (InputSel{5, 5}));
  EXPECT_EQ(char_count(text), 5u);
}

TEST(TextInput, PastingMakesOneLine) {
  std::string text;
  InputSel sel;
  replace_selection(text, sel, *paste_line("a\tb\r\nc"), NO_LIMIT);
  EXPECT_EQ(text, "a b  c");
  EXPECT_EQ(paste_line("\n\n\r"), "   ");
  EXPECT_EQ(paste_line(""), std::nullopt);
}

TEST(TextInput, ClipboardCommandsNeedTheCommandKeyAndOneLetter) {
  EXPECT_EQ(clip_cmd("c", true), ClipCmd::Copy);
  EXPECT_EQ(clip_cmd("X", true), ClipCmd::Cut);
  EXPECT_EQ(clip_cmd("v", true), ClipCmd::Paste);
  EXPECT_EQ(clip_cmd("A", true), ClipCmd::SelectAll);
  EXPECT_EQ(clip_cmd("c", false), std::nullopt);
  EXPECT_EQ(clip_cmd("z", true), std::nullopt);
  EXPECT_EQ(clip_cmd("cc", true), std::nullopt);
  EXPECT_EQ(InputSel::all("a😀"), (InputSel{0, 2}));
  EXPECT_EQ(selected_text("abc", 2, 2), std::nullopt);
}

}  // namespace
