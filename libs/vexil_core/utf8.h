// Small UTF-8 helpers on byte strings.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexil_core::utf8 {

// Length of the well-formed UTF-8 sequence that starts at s[i] (1 for ASCII), or 0 when the
// bytes there are not one (overlong forms, surrogates and code points past U+10FFFF included).
size_t sequence_length(std::string_view s, size_t i);

bool valid(std::string_view s);

// The largest cut at or below `max_bytes` that does not split a character of valid UTF-8.
size_t floor_char_boundary(std::string_view s, size_t max_bytes);

}  // namespace vexil_core::utf8
