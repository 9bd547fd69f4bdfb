// The speaker notes without Qt: where the window stands beside the record bar, whether a
// recording of the screen shows it, and the editing model of the notes (a UTF-8 text with a byte
// selection and the input method's marked range; char indices for the pointer, UTF-16 units for
// the input method).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vexil_ui/text/ime.h"

namespace vexil_ui::windows::recordings::speaker_notes {

namespace ime = text::ime;

inline constexpr double kWidth = 280;
inline constexpr double kHeight = 360;
// The window stands beside a rectangle of this size, centred 28 above the primary's bottom.
inline constexpr double kBarWidth = 300;
inline constexpr double kBarHeight = 56;
inline constexpr double kBottomGap = 28;
inline constexpr double kMargin = 12;
inline constexpr double kLineHeight = 20;

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The window's top-left corner on the primary screen `primary`: right of the rectangle when it
// keeps 12 from the right edge, else left of it; bottom level with the rectangle's; at least 12
// from the screen's left and top edges. None without a screen (the window is centred).
std::optional<Point> notes_origin(const std::optional<Rect>& primary, double bar_width = kBarWidth);

// What the recording's source is, as far as the notes care.
enum class Source { Display, Window, Area, Other };

// Whether a screen recording of `source` shows the notes standing at `notes`: X11 records the
// screen as shown, so a display does, and an area does where it overlaps the window.
bool visible_in_recording(Source source, const std::optional<Rect>& area, const Rect& notes);

struct ByteRange {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The keys the notes handle themselves; the rest go to the input method.
enum class NotesKey { None, Close, SelectAll, Copy, Cut, Paste, Enter, Backspace };
// `command` is Ctrl here.
NotesKey notes_key(std::string_view key, bool command);

class NotesEditor {
 public:
  explicit NotesEditor(std::string text);

  const std::string& text() const { return text_; }
  ByteRange selection() const { return selection_; }
  const std::optional<ByteRange>& marked() const { return marked_; }
  bool selecting() const { return selecting_; }
  size_t char_count() const;
  // The selection in chars, clamped to the text.
  std::pair<size_t, size_t> selection_chars() const;

  // The selection from two char indices in any order, each clamped to the end of the text.
  void set_input_sel(size_t a, size_t b);
  void select_all();
  // The one edit: `range`, else the marked range, else the selection (clamped, never reversed)
  // becomes `inserted`; a caret follows it and the marking is cleared.
  void replace(std::optional<ByteRange> range, std::string_view inserted);
  // An empty selection first reaches back one char (not before 0); then it is removed.
  void backspace();
  // Removes a non-empty selection and answers its text; none (and no change) when empty.
  std::optional<std::string> cut();
  // The selected text; none when the selection is empty.
  std::optional<std::string> selected_text() const;

  // The input method's side, in UTF-16 code units.
  ime::Range selected_utf16() const;
  std::optional<ime::Range> marked_utf16() const;
  // The text of a range and the range it really covers; none when the range is reversed.
  std::optional<std::pair<std::string, ime::Range>> text_for_utf16(ime::Range range) const;
  void replace_utf16(std::optional<ime::Range> range, std::string_view inserted);
  // As `replace_utf16`; then the inserted text is marked (when not empty) and the selection is
  // `sub` counted from the inserted text's start, or a caret after it.
  void replace_and_mark_utf16(std::optional<ime::Range> range, std::string_view inserted,
                              std::optional<ime::Range> sub);

  // A press at char `index` with its click count: a caret (and a drag may follow), the word,
  // or all the text.
  void press(size_t index, int clicks);
  // A drag to char `index` while selecting: the pressed point stays one end.
  // Answers whether the selection changed.
  bool drag_to(size_t index);
  void release() { selecting_ = false; }

 private:
  std::string text_;
  ByteRange selection_;
  std::optional<ByteRange> marked_;
  bool selecting_ = false;
  size_t pressed_ = 0;  // char index of the press a drag runs from
};

}  // namespace vexil_ui::windows::recordings::speaker_notes
