// Hexadecimal colour texts as stored files write them ("#RRGGBB", "  ##rrggbbaa "): the digits
// with ASCII white space and leading '#'s cut, and their value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexil_core::hex {

// The text without ASCII white space at both ends and without the '#'s that then lead it.
std::string_view colour_digits(std::string_view text);

// An unsigned 32-bit hexadecimal number, an optional "+" first, nothing else; none for an empty
// text, another character or a value past 32 bits.
std::optional<uint32_t> parse_u32(std::string_view digits);

}  // namespace vexil_core::hex
