// ASCII text helpers for keys, names, tags and file extensions, whose letters are ASCII by
// definition: case folding (only A-Z; every other byte, UTF-8 included, stays as it is),
// comparison ignoring case, and trimming ASCII white space. Text a user wrote is trimmed with
// `utf8::trim`, which knows the Unicode spaces.
#pragma once

#include <string>
#include <string_view>

namespace vexil_core::ascii {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lower(std::string_view text);

// Equal once A-Z are folded to a-z.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text without ASCII white space at both ends.
std::string_view trim(std::string_view text);

}  // namespace vexil_core::ascii
