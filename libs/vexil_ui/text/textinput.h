// Editing of single-line text fields. Positions are char indices (Unicode scalar values counted
// from the start of the UTF-8 text, 0 to the char count inclusive); every function first clamps
// the indices it is given to the char count. The hosting view owns the text and the selection.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vexil_ui::text::textinput {

struct InputSel {
  size_t anchor = 0;  // where the selection began; stays while it is extended
  size_t caret = 0;   // the moving end

  static InputSel all(std::string_view text);
  friend bool operator==(const InputSel&, const InputSel&) = default;
};

enum class CaretMove { Left = 0, Right = 1, WordLeft = 2, WordRight = 3, Home = 4, End = 5 };
enum class ClipCmd { Copy = 0, Cut = 1, Paste = 2, SelectAll = 3 };

// No limit for `replace_selection`.
inline constexpr size_t NO_LIMIT = std::numeric_limits<size_t>::max();

// The views owning fields store a new selection of the focused field through this.
class InputHost {
 public:
  virtual ~InputHost() = default;
  virtual void set_input_sel(size_t anchor, size_t caret) = 0;
};

size_t char_count(std::string_view text);
// The byte offset of char index `i` (the text length for an index at or past the end).
size_t byte_of_char(std::string_view text, size_t i);
// The char index of the char boundary at or before byte offset `b`.
size_t char_of_byte(std::string_view text, size_t b);

std::string char_slice(std::string_view text, size_t from, size_t to);
std::optional<std::string> selected_text(std::string_view text, size_t anchor, size_t caret);

void move_caret(std::string_view text, InputSel& sel, CaretMove move, bool extend);
void delete_backward(std::string& text, InputSel& sel);
void delete_forward(std::string& text, InputSel& sel);
void replace_selection(std::string& text, InputSel& sel, std::string_view inserted,
                       size_t max_chars);

struct CharRange {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const CharRange&, const CharRange&) = default;
};
// The word, white-space run or single other char at `i`; (0, 0) for an empty text.
CharRange word_at(std::string_view text, size_t i);

// The underscore, letters (Alphabetic) and numbers (general category N).
bool is_word_char(char32_t c);

std::optional<ClipCmd> clip_cmd(std::string_view key, bool command);

// Pasted text as one line: each tab, line feed and carriage return becomes one space; nothing
// when the result is empty.
std::optional<std::string> paste_line(std::string_view text);

}  // namespace vexil_ui::text::textinput
