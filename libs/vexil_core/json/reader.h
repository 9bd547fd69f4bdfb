// TextReader: the one-pass reader of JSON text behind every `deserialize_from_json`.
//
// It never builds a tree: record readers pull keys and values from it and skip what they do not
// know. Errors carry the line and column where reading stopped. Arrays and objects nest at most
// 127 deep; the 128th level is "recursion limit exceeded".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vexil_core/json/error.h"
#include "vexil_core/result.h"

namespace vexil_core::json {

using Status = Result<void, ReadError>;

// A number as written: an integer literal that fits 64 bits keeps its exact value (a minus-signed
// one, "-0" included, is signed), everything else is a double.
struct Number {
  enum class Kind : uint8_t { U64, I64, F64 } kind = Kind::U64;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;

  std::string describe() const;  // the "found" part of an error
};

class TextReader {
 public:
  // Arrays and objects nest at most this many levels deep (the outermost counts as one).
  static constexpr int kMaxLevels = 127;

  explicit TextReader(std::string_view text, int max_levels = kMaxLevels)
      : text_(text), remaining_depth_(max_levels + 1) {}

  // Skips whitespace; the next byte, or -1 at the end of the text.
  int peek_ws();
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
  void eat() { ++pos_; }
  size_t offset() const { return pos_; }
  std::string_view text() const { return text_; }

  // An error at the last byte read.
  ReadError error(std::string message) const;
  // An error at the next byte.
  ReadError peek_error(std::string message) const;

  // Enters an array or object whose opening byte is next (not yet eaten); fails past the limit.
  Status enter();
  void leave() { ++remaining_depth_; }

  // After the opening quote has been eaten: the string's text. Escapes are resolved into
  // `scratch` (the view then points there); otherwise the view points into the text.
  Result<std::string_view, ReadError> string_body(std::string& scratch);
  // A number starting at the next byte ('-' or a digit).
  Result<Number, ReadError> number();
  // After the first letter of null, true or false has been eaten: the rest of the word.
  Status ident(std::string_view rest);
  // Skips one value of any kind and depth (it must still be well-formed).
  Status skip_value();

  // Array and object steps. `first` is true before the first element or key.
  // next_element: false at the closing bracket (not eaten), true when an element follows.
  Result<bool, ReadError> next_element(bool& first);
  // next_key: false at the closing brace (not eaten); true with the key read into `key`.
  Result<bool, ReadError> next_key(bool& first, std::string_view& key, std::string& scratch);
  Status colon();
  // Eats the closing bracket of a fixed-size array (record or tuple); more elements are
  // "trailing characters".
  Status end_fixed_array();
  Status end_array();
  Status end_object();
  // After a whole document: only whitespace may follow.
  Status end_document();

  // The error for a value of the wrong kind at the next byte: reads the value to describe it.
  ReadError invalid_type_here(std::string_view expected);

  // A buffer for string_body() that readers share; a view into it lives until the next string.
  std::string& scratch() { return scratch_; }

 private:
  std::string scratch_;
  std::string_view text_;
  size_t pos_ = 0;
  int remaining_depth_;
};

}  // namespace vexil_core::json
