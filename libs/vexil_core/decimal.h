// Whole numbers from text as people and tools write them: an optional sign and one or more ASCII
// digits, nothing else, no overflow.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vexil_core {

// "-" only for signed types; "+" for all.
template <class T>
std::optional<T> parse_decimal(std::string_view s) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    if (negative && !std::is_signed_v<T>) return std::nullopt;
    s.remove_prefix(1);
  }
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) {
    const uint64_t limit = uint64_t{1} << (sizeof(T) * 8 - 1);
    if (magnitude > limit) return std::nullopt;
    return static_cast<T>(0 - magnitude);  // modular: the smallest value too
  }
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(magnitude);
}

}  // namespace vexil_core
