#include "vexil_core/hex.h"

#include <charconv>

#include "vexil_core/ascii.h"

namespace vexil_core::hex {

std::string_view colour_digits(std::string_view text) {
  text = ascii::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text;
}

std::optional<uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace vexil_core::hex
