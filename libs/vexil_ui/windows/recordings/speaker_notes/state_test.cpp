// The speaker notes without Qt: where the window stands, when a recording shows it, and the
// editing model with its three units (bytes, chars, UTF-16).
#include "vexil_ui/windows/recordings/speaker_notes/state.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::recordings::speaker_notes {
namespace {

TEST(SpeakerNotesPlacement, BesideTheBarOrLeftOfItOrAtTheEdge) {
  struct Case {
    Rect screen;
    Point origin;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {1122, 692}},  // right of the centred rectangle
      {{0, 0, 900, 1080}, {12, 692}},     // no room right; left of it would leave 8, kept at 12
      {{0, 0, 1000, 800}, {662, 412}},   {{1920, 0, 1920, 1080}, {3042, 692}},
      {{0, 0, 1920, 300}, {1122, 12}},  // too low: 12 from the top
  };
  for (const Case& c : cases) {
    auto o = notes_origin(c.screen);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(*o, c.origin) << c.screen.width << "x" << c.screen.height;
  }
  EXPECT_FALSE(notes_origin(std::nullopt).has_value());
  // Beside the bar as wide as it really is: clear of its right-hand buttons.
  const auto beside = notes_origin(Rect{0, 0, 1920, 1080}, 470);
  ASSERT_TRUE(beside);
  EXPECT_EQ(*beside, (Point{(1920 + 470) / 2 + 12, 692}));
  EXPECT_GE(beside->x, (1920 + 470) / 2.0);
}

TEST(SpeakerNotesPlacement, ARecordingShowsTheNotesOnlyWhereItCoversThem) {
  const Rect notes{1122, 692, 280, 360};
  EXPECT_TRUE(visible_in_recording(Source::Display, std::nullopt, notes));
  EXPECT_FALSE(visible_in_recording(Source::Window, std::nullopt, notes));
  EXPECT_FALSE(visible_in_recording(Source::Area, Rect{0, 0, 400, 300}, notes));
  EXPECT_TRUE(visible_in_recording(Source::Area, Rect{1000, 600, 200, 200}, notes));
  EXPECT_FALSE(visible_in_recording(Source::Area, Rect{1402, 692, 50, 50}, notes)) << "touching";
  EXPECT_FALSE(visible_in_recording(Source::Area, std::nullopt, notes));
}

TEST(SpeakerNotesKeys, TheNotesOwnKeysAndTheRest) {
  EXPECT_EQ(notes_key("escape", false), NotesKey::Close);
  EXPECT_EQ(notes_key("enter", false), NotesKey::Enter);
  EXPECT_EQ(notes_key("enter", true), NotesKey::Enter);
  EXPECT_EQ(notes_key("backspace", false), NotesKey::Backspace);
  EXPECT_EQ(notes_key("a", true), NotesKey::SelectAll);
  EXPECT_EQ(notes_key("C", true), NotesKey::Copy);
  EXPECT_EQ(notes_key("x", true), NotesKey::Cut);
  EXPECT_EQ(notes_key("v", true), NotesKey::Paste);
  EXPECT_EQ(notes_key("a", false), NotesKey::None) << "typed: the input method's";
  EXPECT_EQ(notes_key("left", false), NotesKey::None);
  EXPECT_EQ(notes_key("delete", false), NotesKey::None);
}

TEST(SpeakerNotesEditing, OpensWithTheCaretAfterTheText) {
  NotesEditor e("héllo");
  EXPECT_EQ(e.selection(), (ByteRange{6, 6}));
  EXPECT_EQ(e.selection_chars(), (std::pair<size_t, size_t>{5, 5}));
}

TEST(SpeakerNotesEditing, BackspaceRemovesWholeCharacters) {
  for (const char* last : {"😀", "汉", "é", "a"}) {
    NotesEditor e(std::string("x") + last);
    e.backspace();
    EXPECT_EQ(e.text(), "x") << last;
    EXPECT_EQ(e.selection(), (ByteRange{1, 1}));
  }
  NotesEditor at_start("abc");
  at_start.set_input_sel(0, 0);
  at_start.backspace();
  EXPECT_EQ(at_start.text(), "abc");
  // A selection goes as a whole.
  NotesEditor sel("a😀b汉c");
  sel.set_input_sel(4, 1);
  sel.backspace();
  EXPECT_EQ(sel.text(), "ac");
}

TEST(SpeakerNotesEditing, EditsReplaceTheMarkedTextBeforeTheSelection) {
  NotesEditor e("ab");
  e.set_input_sel(1, 1);
  e.replace(std::nullopt, "\n");
  EXPECT_EQ(e.text(), "a\nb");
  // Composing: each step replaces the marked text, which is underlined in place.
  e.replace_and_mark_utf16(std::nullopt, "n", std::nullopt);
  e.replace_and_mark_utf16(std::nullopt, "ni", std::nullopt);
  EXPECT_EQ(e.text(), "a\nnib");
  EXPECT_EQ(e.marked(), (ByteRange{2, 4}));
  EXPECT_EQ(e.selection(), (ByteRange{4, 4}));
  e.replace_utf16(std::nullopt, "你");
  EXPECT_EQ(e.text(), "a\n你b");
  EXPECT_FALSE(e.marked().has_value());
  EXPECT_EQ(e.selection(), (ByteRange{5, 5}));
  // A selected sub-range counts from the inserted text's start, in UTF-16.
  NotesEditor m("");
  m.replace_and_mark_utf16(std::nullopt, "😀ab", ime::Range{2, 3});
  EXPECT_EQ(m.selection(), (ByteRange{4, 5}));
  EXPECT_EQ(m.marked(), (ByteRange{0, 6}));
  // An empty composition leaves nothing marked.
  m.replace_and_mark_utf16(std::nullopt, "", std::nullopt);
  EXPECT_EQ(m.text(), "");
  EXPECT_FALSE(m.marked().has_value());
}

TEST(SpeakerNotesEditing, InputMethodRangesAreUtf16) {
  NotesEditor e("😀");
  EXPECT_EQ(e.selected_utf16(), (ime::Range{2, 2}));
  EXPECT_FALSE(e.marked_utf16().has_value());
  NotesEditor t("a😀汉b");
  auto got = t.text_for_utf16({1, 4});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->first, "😀汉");
  EXPECT_EQ(got->second, (ime::Range{1, 4}));
  // An offset inside the emoji covers all of it.
  got = t.text_for_utf16({2, 3});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->second, (ime::Range{3, 3}));
  EXPECT_FALSE(t.text_for_utf16({3, 1}).has_value());
  t.replace_utf16(ime::Range{1, 3}, "");
  EXPECT_EQ(t.text(), "a汉b");
}

TEST(SpeakerNotesEditing, PointerSelectsCaretWordAllAndDragsFromThePress) {
  NotesEditor e("one two three");
  e.press(5, 2);
  EXPECT_EQ(e.selection_chars(), (std::pair<size_t, size_t>{4, 7}));
  EXPECT_FALSE(e.selecting());
  // Triple click, then a drag: everything stays selected.
  e.press(5, 3);
  EXPECT_FALSE(e.drag_to(2));
  EXPECT_EQ(e.selection_chars(), (std::pair<size_t, size_t>{0, 13}));
  // A single click drags forward and back, the pressed point staying one end.
  e.press(4, 1);
  EXPECT_TRUE(e.selecting());
  EXPECT_TRUE(e.drag_to(9));
  EXPECT_EQ(e.selection_chars(), (std::pair<size_t, size_t>{4, 9}));
  EXPECT_TRUE(e.drag_to(1));
  EXPECT_EQ(e.selection_chars(), (std::pair<size_t, size_t>{1, 4}));
  EXPECT_TRUE(e.drag_to(99));
  EXPECT_EQ(e.selection_chars(), (std::pair<size_t, size_t>{4, 13}));
  e.release();
  EXPECT_FALSE(e.drag_to(0));
}

TEST(SpeakerNotesEditing, CutTakesOnlyASelection) {
  NotesEditor e("abc");
  EXPECT_FALSE(e.cut().has_value());
  EXPECT_EQ(e.text(), "abc");
  e.set_input_sel(3, 1);
  EXPECT_EQ(e.cut(), std::optional<std::string>("bc"));
  EXPECT_EQ(e.text(), "a");
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::speaker_notes
