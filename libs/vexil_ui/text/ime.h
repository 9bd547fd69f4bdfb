// Input-method ranges: conversions between the UTF-16 offsets the input method speaks, the byte
// offsets of a field's UTF-8 text and its char-index selection, and the replacement of a range
// under a field's char limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_ui/text/textinput.h"

namespace vexil_ui::text::ime {

struct Range {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

struct SelectionReport {
  Range utf16;
  bool reversed = false;
  friend bool operator==(const SelectionReport&, const SelectionReport&) = default;
};

struct ReplaceOutcome {
  text::textinput::InputSel sel;
  std::optional<Range> marked;  // bytes
};

// An offset inside a char rounds up to the end of that char; past the end gives the total.
Range bytes_to_utf16_range(std::string_view text, Range bytes);
Range utf16_range_to_bytes(std::string_view text, Range utf16);
// The UTF-16 offset of byte offset `b` (rounded up to the end of a char it falls in), as the
// text layouts of Qt count.
int utf16_of_byte(std::string_view text, size_t b);
// The byte offset of UTF-16 offset `u` (negative counts as 0), at most the text length.
size_t byte_of_utf16(std::string_view text, int u);
SelectionReport selection(std::string_view text, size_t anchor, size_t caret);

// Replaces `utf16` when given, else the selection, else the marked range, else the empty range at
// the caret, with as much of `new_text` as fits under `max_chars`. With `mark` the kept text
// becomes the marked range (none when nothing was kept).
ReplaceOutcome apply_replace(std::string& text, std::optional<Range> utf16,
                             std::optional<Range> marked, size_t anchor, size_t caret,
                             std::string_view new_text, bool mark, size_t max_chars);

// Keys of the field's own handling; the rest are left to the input method.
bool is_text_control_key(std::string_view key, bool command, bool control);

}  // namespace vexil_ui::text::ime
