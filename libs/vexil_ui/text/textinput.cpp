#include "vexil_ui/text/textinput.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "vexil_core/utf8.h"

namespace vexil_ui::text::textinput {

namespace utf8 = vexil_core::utf8;

size_t char_count(std::string_view text) { return utf8::decode(text).size(); }

size_t byte_of_char(std::string_view text, size_t i) {
  const auto chars = utf8::decode(text);
  return i < chars.size() ? chars[i].offset : text.size();
}

size_t char_of_byte(std::string_view text, size_t b) {
  size_t n = 0;
  for (const auto& s : utf8::decode(text)) {
    if (s.offset + s.len > b) break;
    ++n;
  }
  return n;
}

InputSel InputSel::all(std::string_view text) { return {0, char_count(text)}; }

std::string char_slice(std::string_view text, size_t from, size_t to) {
  const size_t lo = byte_of_char(text, from);
  const size_t hi = byte_of_char(text, std::max(from, to));
  return std::string(text.substr(lo, hi - lo));
}

std::optional<std::string> selected_text(std::string_view text, size_t anchor, size_t caret) {
  const size_t n = char_count(text);
  const size_t a = std::min(anchor, n), c = std::min(caret, n);
  if (a == c) return std::nullopt;
  return char_slice(text, std::min(a, c), std::max(a, c));
}

bool is_word_char(char32_t c) {
  if (c == U'_') return true;
  const auto cp = static_cast<UChar32>(c);
  return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(cp) & U_GC_N_MASK) != 0;
}

namespace {

// Caret movement stops at letters and numbers only: the underscore separates words here, unlike
// for double clicks.
bool is_move_word_char(char32_t c) { return c != U'_' && is_word_char(c); }

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  for (const auto& s : utf8::decode(text)) out.push_back(s.cp);
  return out;
}

size_t word_left(const std::vector<char32_t>& cs, size_t c) {
  size_t i = c;
  while (i > 0 && !is_move_word_char(cs[i - 1])) --i;
  while (i > 0 && is_move_word_char(cs[i - 1])) --i;
  return i;
}

size_t word_right(const std::vector<char32_t>& cs, size_t c) {
  size_t i = c;
  while (i < cs.size() && !is_move_word_char(cs[i])) ++i;
  while (i < cs.size() && is_move_word_char(cs[i])) ++i;
  return i;
}

}  // namespace

void move_caret(std::string_view text, InputSel& sel, CaretMove move, bool extend) {
  const size_t n = char_count(text);
  const size_t a = std::min(sel.anchor, n), c = std::min(sel.caret, n);
  size_t to = c;
  switch (move) {
    case CaretMove::Left:
      to = !extend && a != c ? std::min(a, c) : (c == 0 ? 0 : c - 1);
      break;
    case CaretMove::Right:
      to = !extend && a != c ? std::max(a, c) : std::min(n, c + 1);
      break;
    case CaretMove::WordLeft:
      to = word_left(chars_of(text), c);
      break;
    case CaretMove::WordRight:
      to = word_right(chars_of(text), c);
      break;
    case CaretMove::Home:
      to = 0;
      break;
    case CaretMove::End:
      to = n;
      break;
  }
  sel = {extend ? a : to, to};
}

void replace_selection(std::string& text, InputSel& sel, std::string_view inserted,
                       size_t max_chars) {
  const size_t n = char_count(text);
  const size_t a = std::min(sel.anchor, n), c = std::min(sel.caret, n);
  const size_t lo = std::min(a, c), hi = std::max(a, c);
  const size_t remaining = n - (hi - lo);
  const size_t room = remaining >= max_chars ? 0 : max_chars - remaining;
  const size_t kept_chars = std::min(room, char_count(inserted));
  const size_t kept_bytes = byte_of_char(inserted, kept_chars);
  const size_t lo_b = byte_of_char(text, lo), hi_b = byte_of_char(text, hi);
  text.replace(lo_b, hi_b - lo_b, inserted.substr(0, kept_bytes));
  sel = {lo + kept_chars, lo + kept_chars};
}

void delete_backward(std::string& text, InputSel& sel) {
  const size_t n = char_count(text);
  const size_t a = std::min(sel.anchor, n), c = std::min(sel.caret, n);
  if (a != c) return replace_selection(text, sel, {}, NO_LIMIT);
  if (c == 0) {
    sel = {0, 0};
    return;
  }
  const size_t from = byte_of_char(text, c - 1), to = byte_of_char(text, c);
  text.erase(from, to - from);
  sel = {c - 1, c - 1};
}

void delete_forward(std::string& text, InputSel& sel) {
  const size_t n = char_count(text);
  const size_t a = std::min(sel.anchor, n), c = std::min(sel.caret, n);
  if (a != c) return replace_selection(text, sel, {}, NO_LIMIT);
  if (c < n) {
    const size_t from = byte_of_char(text, c), to = byte_of_char(text, c + 1);
    text.erase(from, to - from);
  }
  sel = {c, c};
}

CharRange word_at(std::string_view text, size_t i) {
  const auto cs = chars_of(text);
  if (cs.empty()) return {0, 0};
  i = std::min(i, cs.size() - 1);
  enum class Kind { Word, Space, Other };
  auto kind = [](char32_t ch) {
    if (is_word_char(ch)) return Kind::Word;
    return utf8::is_white_space(ch) ? Kind::Space : Kind::Other;
  };
  const Kind k = kind(cs[i]);
  if (k == Kind::Other) return {i, i + 1};
  size_t start = i, end = i;
  while (start > 0 && kind(cs[start - 1]) == k) --start;
  while (end < cs.size() && kind(cs[end]) == k) ++end;
  return {start, end};
}

std::optional<ClipCmd> clip_cmd(std::string_view key, bool command) {
  if (!command || key.size() != 1) return std::nullopt;
  switch (key[0]) {
    case 'c':
    case 'C':
      return ClipCmd::Copy;
    case 'x':
    case 'X':
      return ClipCmd::Cut;
    case 'v':
    case 'V':
      return ClipCmd::Paste;
    case 'a':
    case 'A':
      return ClipCmd::SelectAll;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> paste_line(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace vexil_ui::text::textinput
