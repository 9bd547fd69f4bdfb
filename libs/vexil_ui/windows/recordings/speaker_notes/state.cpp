#include "vexil_ui/windows/recordings/speaker_notes/state.h"

#include <algorithm>

#include "vexil_ui/text/textinput.h"

namespace vexil_ui::windows::recordings::speaker_notes {

namespace ti = text::textinput;

std::optional<Point> notes_origin(const std::optional<Rect>& primary, double bar_width) {
  if (!primary) return std::nullopt;
  const Rect& d = *primary;
  const double bar_left = d.x + (d.width - bar_width) / 2;
  double left = bar_left + bar_width + kMargin;
  if (left > d.x + d.width - kMargin - kWidth) left = bar_left - kMargin - kWidth;
  double top = d.y + d.height - kBottomGap - kBarHeight + kBarHeight - kHeight;
  left = std::max(left, d.x + kMargin);
  top = std::max(top, d.y + kMargin);
  return Point{left, top};
}

bool visible_in_recording(Source source, const std::optional<Rect>& area, const Rect& notes) {
  if (source == Source::Display) return true;
  if (source != Source::Area || !area) return false;
  return area->x < notes.x + notes.width && notes.x < area->x + area->width &&
         area->y < notes.y + notes.height && notes.y < area->y + area->height;
}

NotesKey notes_key(std::string_view key, bool command) {
  if (key == "escape") return NotesKey::Close;
  if (key == "enter" || key == "return") return NotesKey::Enter;
  if (key == "backspace") return NotesKey::Backspace;
  if (!command) return NotesKey::None;
  if (key == "a" || key == "A") return NotesKey::SelectAll;
  if (key == "c" || key == "C") return NotesKey::Copy;
  if (key == "x" || key == "X") return NotesKey::Cut;
  if (key == "v" || key == "V") return NotesKey::Paste;
  return NotesKey::None;
}

NotesEditor::NotesEditor(std::string text)
    : text_(std::move(text)), selection_{text_.size(), text_.size()} {}

size_t NotesEditor::char_count() const { return ti::char_count(text_); }

std::pair<size_t, size_t> NotesEditor::selection_chars() const {
  return {ti::char_of_byte(text_, selection_.start), ti::char_of_byte(text_, selection_.end)};
}

void NotesEditor::set_input_sel(size_t a, size_t b) {
  const size_t lo = ti::byte_of_char(text_, std::min(a, b));
  const size_t hi = ti::byte_of_char(text_, std::max(a, b));
  selection_ = {lo, hi};
}

void NotesEditor::select_all() { selection_ = {0, text_.size()}; }

void NotesEditor::replace(std::optional<ByteRange> range, std::string_view inserted) {
  ByteRange target = range ? *range : marked_ ? *marked_ : selection_;
  target.start = std::min(target.start, text_.size());
  target.end = std::clamp(target.end, target.start, text_.size());
  // Byte offsets from the input method lie on char boundaries; clamp to them all the same.
  target.start = ti::byte_of_char(text_, ti::char_of_byte(text_, target.start));
  target.end = std::max(target.start, ti::byte_of_char(text_, ti::char_of_byte(text_, target.end)));
  text_.replace(target.start, target.end - target.start, inserted);
  const size_t caret = target.start + inserted.size();
  selection_ = {caret, caret};
  marked_.reset();
}

void NotesEditor::backspace() {
  if (selection_.start == selection_.end && selection_.start > 0) {
    const size_t c = ti::char_of_byte(text_, selection_.start);
    selection_.start = ti::byte_of_char(text_, c - 1);
  }
  replace(selection_, "");
}

std::optional<std::string> NotesEditor::selected_text() const {
  if (selection_.start >= selection_.end) return std::nullopt;
  return text_.substr(selection_.start, selection_.end - selection_.start);
}

std::optional<std::string> NotesEditor::cut() {
  auto taken = selected_text();
  if (taken) replace(selection_, "");
  return taken;
}

ime::Range NotesEditor::selected_utf16() const {
  return ime::bytes_to_utf16_range(text_, {selection_.start, selection_.end});
}

std::optional<ime::Range> NotesEditor::marked_utf16() const {
  if (!marked_) return std::nullopt;
  return ime::bytes_to_utf16_range(text_, {marked_->start, marked_->end});
}

std::optional<std::pair<std::string, ime::Range>> NotesEditor::text_for_utf16(
    ime::Range range) const {
  if (range.end < range.start) return std::nullopt;
  const ime::Range bytes = ime::utf16_range_to_bytes(text_, range);
  if (bytes.end < bytes.start) return std::nullopt;
  return std::make_pair(text_.substr(bytes.start, bytes.end - bytes.start),
                        ime::bytes_to_utf16_range(text_, bytes));
}

void NotesEditor::replace_utf16(std::optional<ime::Range> range, std::string_view inserted) {
  std::optional<ByteRange> bytes;
  if (range) {
    const ime::Range b = ime::utf16_range_to_bytes(text_, *range);
    bytes = ByteRange{b.start, b.end};
  }
  replace(bytes, inserted);
}

void NotesEditor::replace_and_mark_utf16(std::optional<ime::Range> range, std::string_view inserted,
                                         std::optional<ime::Range> sub) {
  replace_utf16(range, inserted);
  const size_t end = selection_.start;
  const size_t start = end - inserted.size();
  if (!inserted.empty()) marked_ = ByteRange{start, end};
  if (sub) {
    const ime::Range b = ime::utf16_range_to_bytes(inserted, *sub);
    const size_t lo = std::min(b.start, b.end);
    const size_t hi = std::max(b.start, b.end);
    selection_ = {start + std::min(lo, inserted.size()), start + std::min(hi, inserted.size())};
  }
}

void NotesEditor::press(size_t index, int clicks) {
  index = std::min(index, char_count());
  if (clicks >= 3) {
    select_all();
  } else if (clicks == 2) {
    const ti::CharRange word = ti::word_at(text_, index);
    set_input_sel(word.start, word.end);
  } else {
    set_input_sel(index, index);
  }
  pressed_ = index;
  selecting_ = clicks == 1;
}

bool NotesEditor::drag_to(size_t index) {
  if (!selecting_) return false;
  index = std::min(index, char_count());
  const auto before = selection_;
  set_input_sel(pressed_, index);
  return !(before == selection_);
}

}  // namespace vexil_ui::windows::recordings::speaker_notes
