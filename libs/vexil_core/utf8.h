// Small UTF-8 helpers on byte strings: well-formedness, cuts on character boundaries, decoding
// into scalar values (a malformed byte reads as U+FFFD), encoding, and the white-space and control
// classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_core::utf8 {

// Length of the well-formed UTF-8 sequence that starts at s[i] (1 for ASCII), or 0 when the
// bytes there are not one (overlong forms, surrogates and code points past U+10FFFF included).
size_t sequence_length(std::string_view s, size_t i);

bool valid(std::string_view s);

// The largest cut at or below `max_bytes` that does not split a character of valid UTF-8.
size_t floor_char_boundary(std::string_view s, size_t max_bytes);

struct Scalar {
  char32_t cp;           // the scalar value; U+FFFD for a malformed byte
  std::uint32_t offset;  // byte offset in the text
  std::uint32_t len;     // bytes taken
};

std::vector<Scalar> decode(std::string_view text);
// Appends `cp` as UTF-8 (U+FFFD for a surrogate or a value past U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);
// U+0000..U+001F and U+007F..U+009F.
bool is_control(char32_t cp);

// The text without white space at both ends.
std::string_view trim(std::string_view text);

// The bytes as valid UTF-8: each maximal invalid subsequence (a lead byte and the continuation
// bytes that could still have completed it) becomes one U+FFFD.
std::string lossy(std::string_view bytes);

// The code points of `text` (U+FFFD for each malformed byte).
std::u32string code_points(std::string_view text);
// The characters to put in, leave out or change to turn `a` into `b` (the Levenshtein distance).
size_t edit_distance(std::u32string_view a, std::u32string_view b);

}  // namespace vexil_core::utf8
