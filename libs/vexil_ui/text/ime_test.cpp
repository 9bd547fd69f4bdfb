#include "vexil_ui/text/ime.h"

#include <gtest/gtest.h>

namespace {

using namespace vexil_ui::text::ime;

TEST(Ime, ConversionsTable) {
  const std::string text = "a\u00e9\U0001F600";  // 1 + 2 + 4 bytes; 1 + 1 + 2 units
  struct Case {
    Range bytes;
    Range utf16;
  };
  const Case to_utf16[] = {{{0, 7}, {0, 4}}, {{2, 2}, {2, 2}}, {{1, 3}, {1, 2}}, {{0, 99}, {0, 4}}};
  for (const auto& c : to_utf16)
    EXPECT_EQ(bytes_to_utf16_range(text, c.bytes), c.utf16) << c.bytes.start << "," << c.bytes.end;
  const Case to_bytes[] = {{{0, 7}, {0, 4}}, {{3, 7}, {2, 3}}, {{7, 7}, {3, 3}}, {{1, 3}, {1, 2}}};
  for (const auto& c : to_bytes)
    EXPECT_EQ(utf16_range_to_bytes(text, c.utf16), c.bytes) << c.utf16.start << "," << c.utf16.end;
  EXPECT_EQ(bytes_to_utf16_range("", {3, 5}), (Range{0, 0}));
  EXPECT_EQ(utf16_range_to_bytes("", {3, 5}), (Range{0, 0}));
}

TEST(Ime, SelectionReportsUtf16AndDirection) {
  const std::string text = "😀bcdefg";  // char 2 is at unit 3, char 5 at unit 6
  EXPECT_EQ(selection(text, 5, 2), (SelectionReport{{3, 6}, true}));
  EXPECT_EQ(selection(text, 2, 5), (SelectionReport{{3, 6}, false}));
  EXPECT_EQ(selection(text, 99, 99), (SelectionReport{{8, 8}, false}));
}

TEST(Ime, ACompositionIsReplacedThenCommitted) {
  std::string text = "ab";
  auto out = apply_replace(text, std::nullopt, std::nullopt, 1, 1, "ni", true, 64);
  EXPECT_EQ(text, "anib");
  EXPECT_EQ(out.marked, (Range{1, 3}));
  out =
      apply_replace(text, std::nullopt, out.marked, out.sel.anchor, out.sel.caret, "nih", true, 64);
  EXPECT_EQ(text, "anihb");
  EXPECT_EQ(out.marked, (Range{1, 4}));
  out = apply_replace(text, std::nullopt, out.marked, out.sel.anchor, out.sel.caret, "你好", false,
                      64);
  EXPECT_EQ(text, "a你好b");
  EXPECT_EQ(out.marked, std::nullopt);
  EXPECT_EQ(out.sel, (vexil_ui::text::textinput::InputSel{3, 3}));
  // An emptied composition ends it.
  out = apply_replace(text, std::nullopt, Range{1, 7}, 3, 3, "", true, 64);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(out.marked, std::nullopt);
}

TEST(Ime, AFullFieldTakesNoCompositionButLosesItsSelection) {
  std::string text = "abcd";
  auto out = apply_replace(text, std::nullopt, std::nullopt, 4, 4, "x", true, 4);
  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(out.marked, std::nullopt);
  out = apply_replace(text, std::nullopt, std::nullopt, 0, 2, "xyz", true, 3);
  EXPECT_EQ(text, "xcd");
  EXPECT_EQ(out.marked, (Range{0, 1}));
}

TEST(Ime, ExplicitRangesAreRoundedToCharBoundaries) {
  std::string text = "a😀b";
  // Unit 2 is between the halves of the emoji: rounds up past it.
  auto out = apply_replace(text, Range{2, 3}, std::nullopt, 0, 0, "X", false, 64);
  EXPECT_EQ(text, "a😀Xb");
  EXPECT_EQ(out.sel.caret, 3u);
  // A stale marked range past the end is clamped.
  out = apply_replace(text, std::nullopt, Range{40, 50}, 0, 0, "!", true, 64);
  EXPECT_EQ(text, "a😀Xb!");
  EXPECT_EQ(out.marked, (Range{7, 8}));
}

TEST(Ime, ControlKeys) {
  EXPECT_TRUE(is_text_control_key("a", true, false));
  EXPECT_TRUE(is_text_control_key("space", false, true));
  for (const char* k : {"up", "pagedown", "tab", "return", "escape", "backspace", "delete"})
    EXPECT_TRUE(is_text_control_key(k, false, false)) << k;
  EXPECT_FALSE(is_text_control_key("space", false, false));
  EXPECT_FALSE(is_text_control_key("a", false, false));
}

}  // namespace
