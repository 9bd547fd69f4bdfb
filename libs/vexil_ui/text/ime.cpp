#include "vexil_ui/text/ime.h"

#include <algorithm>
#include <array>

#include "vexil_core/utf8.h"

namespace vexil_ui::text::ime {

namespace utf8 = vexil_core::utf8;

namespace {

size_t utf16_len(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// UTF-16 units of the chars that start below byte offset `b`.
size_t units_before_byte(std::string_view text, size_t b) {
  size_t units = 0;
  for (const auto& s : utf8::decode(text)) {
    if (s.offset >= b) break;
    units += utf16_len(s.cp);
  }
  return units;
}

// Bytes of the chars that start below UTF-16 offset `u`.
size_t bytes_before_unit(std::string_view text, size_t u) {
  size_t units = 0, bytes = 0;
  for (const auto& s : utf8::decode(text)) {
    if (units >= u) break;
    units += utf16_len(s.cp);
    bytes += s.len;
  }
  return bytes;
}

bool is_boundary(std::string_view text, size_t b) {
  return b == 0 || b >= text.size() || (static_cast<unsigned char>(text[b]) & 0xC0) != 0x80;
}

size_t floor_boundary(std::string_view text, size_t b) {
  b = std::min(b, text.size());
  while (!is_boundary(text, b)) --b;
  return b;
}

}  // namespace

Range bytes_to_utf16_range(std::string_view text, Range bytes) {
  if (text.empty()) return {};
  return {units_before_byte(text, bytes.start), units_before_byte(text, bytes.end)};
}

Range utf16_range_to_bytes(std::string_view text, Range utf16) {
  if (text.empty()) return {};
  return {bytes_before_unit(text, utf16.start), bytes_before_unit(text, utf16.end)};
}

int utf16_of_byte(std::string_view text, size_t b) {
  return static_cast<int>(bytes_to_utf16_range(text, {b, b}).start);
}

size_t byte_of_utf16(std::string_view text, int u) {
  const auto unit = static_cast<size_t>(std::max(u, 0));
  return std::min(utf16_range_to_bytes(text, {unit, unit}).start, text.size());
}

SelectionReport selection(std::string_view text, size_t anchor, size_t caret) {
  const size_t n = text::textinput::char_count(text);
  const size_t a = std::min(anchor, n), c = std::min(caret, n);
  const size_t lo = text::textinput::byte_of_char(text, std::min(a, c));
  const size_t hi = text::textinput::byte_of_char(text, std::max(a, c));
  return {bytes_to_utf16_range(text, {lo, hi}), c < a};
}

ReplaceOutcome apply_replace(std::string& text, std::optional<Range> utf16,
                             std::optional<Range> marked, size_t anchor, size_t caret,
                             std::string_view new_text, bool mark, size_t max_chars) {
  const size_t n = text::textinput::char_count(text);
  const size_t a = std::min(anchor, n), c = std::min(caret, n);
  size_t start = 0, end = 0;
  if (utf16) {
    const Range b = utf16_range_to_bytes(text, *utf16);
    start = std::min(b.start, text.size());
    end = b.end;
  } else if (a != c) {
    start = text::textinput::byte_of_char(text, std::min(a, c));
    end = text::textinput::byte_of_char(text, std::max(a, c));
  } else if (marked) {
    start = std::min(marked->start, text.size());
    end = std::max(std::min(marked->end, text.size()), start);
  } else {
    start = end = text::textinput::byte_of_char(text, c);
  }
  start = floor_boundary(text, start);
  end = std::max(floor_boundary(text, end), start);

  const size_t remaining = text::textinput::char_count(std::string_view(text).substr(0, start)) +
                           text::textinput::char_count(std::string_view(text).substr(end));
  const size_t room = remaining >= max_chars ? 0 : max_chars - remaining;
  const size_t kept_chars = std::min(room, text::textinput::char_count(new_text));
  const std::string_view kept =
      new_text.substr(0, text::textinput::byte_of_char(new_text, kept_chars));
  text.replace(start, end - start, kept);

  const size_t at = text::textinput::char_of_byte(text, start + kept.size());
  ReplaceOutcome out{{at, at}, std::nullopt};
  if (mark && !kept.empty()) out.marked = Range{start, start + kept.size()};
  return out;
}

bool is_text_control_key(std::string_view key, bool command, bool control) {
  if (command || control) return true;
  static constexpr std::array<std::string_view, 14> KEYS = {
      "up",       "down", "left",  "right",  "home",   "end",    "pageup",
      "pagedown", "tab",  "enter", "return", "escape", "delete", "backspace"};
  return std::find(KEYS.begin(), KEYS.end(), key) != KEYS.end();
}

}  // namespace vexil_ui::text::ime
