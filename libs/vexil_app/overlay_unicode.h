// UTF-8 walking for the overlay text helpers: decoding into scalar values (a malformed byte reads
// as U+FFFD), encoding, and the white-space and control classes that labels and colours drop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_app::overlay::unicode {

struct Scalar {
  char32_t cp;           // the scalar value; U+FFFD for a malformed byte
  std::uint32_t offset;  // byte offset in the text
  std::uint32_t len;     // bytes taken
};

std::vector<Scalar> decode(std::string_view text);
void append_utf8(std::string& out, char32_t cp);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);
// U+0000..U+001F and U+007F..U+009F.
bool is_control(char32_t cp);

// The text without white space at both ends.
std::string_view trim(std::string_view text);

}  // namespace vexil_app::overlay::unicode
