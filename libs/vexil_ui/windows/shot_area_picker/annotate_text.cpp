#include "vexil_ui/windows/shot_area_picker/annotate_text.h"

#include <algorithm>
#include <string>

namespace vexil_ui::windows::shot_area_picker {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t char_count(std::string_view text) {
  return std::size_t(std::count_if(text.begin(), text.end(),
                                   [](char c) { return !continuation((unsigned char)c); }));
}

// The byte offset of character `n` (the end when past it).
std::size_t byte_of(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continuation((unsigned char)text[i])) continue;
    if (chars++ == n) return i;
  }
  return text.size();
}

// The first `n` characters of `text`, and no broken sequence at its end.
std::string_view first_chars(std::string_view text, std::size_t n) {
  return text.substr(0, byte_of(text, n));
}

}  // namespace

void begin_text(PickerAnnotateState& a, vexil_app::overlay::OverlayPoint at) {
  commit_text_edit(a);
  TextEdit edit;
  edit.layer = kNewText;
  edit.at = at;
  a.text_edit = std::move(edit);
  a.selected.reset();
  ++a.revision;
}

bool replace_edit_text(PickerAnnotateState& a, std::string_view text) {
  if (!a.text_edit) return false;
  TextEdit& e = *a.text_edit;
  const std::size_t total = char_count(e.text);
  const std::size_t from = std::min({e.anchor, e.caret, total});
  const std::size_t to = std::min(std::max(e.anchor, e.caret), total);
  const std::size_t room = kMaxTextChars - std::min(kMaxTextChars, total - (to - from));
  const std::string_view kept = first_chars(text, room);
  const std::size_t at = byte_of(e.text, from);
  e.text.replace(at, byte_of(e.text, to) - at, kept);
  e.caret = e.anchor = from + char_count(kept);
  return true;
}

bool erase_before_caret(PickerAnnotateState& a) {
  if (!a.text_edit) return false;
  TextEdit& e = *a.text_edit;
  if (e.anchor == e.caret) {
    if (e.caret == 0) return false;
    e.anchor = e.caret - 1;
  }
  return replace_edit_text(a, {});
}

bool move_caret(PickerAnnotateState& a, int step) {
  if (!a.text_edit) return false;
  TextEdit& e = *a.text_edit;
  const long next = std::clamp<long>(long(e.caret) + step, 0, long(char_count(e.text)));
  e.caret = e.anchor = std::size_t(next);
  return true;
}

std::size_t caret_byte(const TextEdit& edit) { return byte_of(edit.text, edit.caret); }

}  // namespace vexil_ui::windows::shot_area_picker
