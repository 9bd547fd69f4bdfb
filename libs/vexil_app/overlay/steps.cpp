#include "vexil_app/overlay/steps.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "vexil_core/ascii.h"
#include "vexil_core/utf8.h"

namespace vexil_app::overlay {

namespace {

constexpr std::uint32_t ROMAN_MAX = 3999;

struct RomanEntry {
  std::uint32_t value;
  const char* text;
};
constexpr std::array<RomanEntry, 13> ROMAN_TABLE{{{1000, "M"},
                                                  {900, "CM"},
                                                  {500, "D"},
                                                  {400, "CD"},
                                                  {100, "C"},
                                                  {90, "XC"},
                                                  {50, "L"},
                                                  {40, "XL"},
                                                  {10, "X"},
                                                  {9, "IX"},
                                                  {5, "V"},
                                                  {4, "IV"},
                                                  {1, "I"}}};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_letter(char c) { return is_ascii_upper(c) || is_ascii_lower(c); }
char to_upper(char c) { return is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), to_upper);
  return s;
}

// A non-empty run of decimal digits read as an unsigned 32-bit number.
std::optional<std::uint32_t> parse_u32_digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (!is_ascii_digit(c)) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::int64_t step_by(std::int64_t value, std::int32_t delta, std::int64_t max) {
  return std::clamp<std::int64_t>(value + delta, 1, max);
}

std::string alpha(std::uint32_t n) {
  std::string out;
  std::uint64_t v = std::max<std::uint32_t>(n, 1);
  while (v >= 1) {
    const std::uint64_t m = v - 1;
    out.push_back(static_cast<char>('A' + m % 26));
    v = m / 26;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string roman(std::uint32_t n) {
  std::uint32_t v = std::clamp<std::uint32_t>(n, 1, ROMAN_MAX);
  std::string out;
  for (const RomanEntry& e : ROMAN_TABLE) {
    while (v >= e.value) {
      out += e.text;
      v -= e.value;
    }
  }
  return out;
}

std::uint32_t roman_letter_value(char c) {
  switch (c) {
    case 'I':
      return 1;
    case 'V':
      return 5;
    case 'X':
      return 10;
    case 'L':
      return 50;
    case 'C':
      return 100;
    case 'D':
      return 500;
    case 'M':
      return 1000;
    default:
      return 0;
  }
}

// The value of a canonical Roman numeral (either case), or nothing.
std::optional<std::int64_t> roman_value(const std::string& s) {
  const std::string upper = ascii_upper(s);
  std::int64_t value = 0;
  std::uint32_t largest = 0;
  for (auto it = upper.rbegin(); it != upper.rend(); ++it) {
    const std::uint32_t v = roman_letter_value(*it);
    if (v == 0) return std::nullopt;
    if (v < largest) {
      value -= v;
    } else {
      value += v;
    }
    largest = std::max(largest, v);
  }
  if (value < 1) return std::nullopt;
  if (roman(static_cast<std::uint32_t>(std::min<std::int64_t>(value, ROMAN_MAX))) != upper) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> step_dotted(const std::string& s, std::int32_t delta) {
  if (s.front() == '.' || s.back() == '.' || s.find("..") != std::string::npos) return std::nullopt;
  std::vector<std::int64_t> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const std::string_view part = std::string_view(s).substr(
        start, dot == std::string::npos ? std::string::npos : dot - start);
    const auto v = parse_u32_digits(part);
    if (!v) return std::nullopt;
    parts.push_back(*v);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (delta < 0 && parts.back() < 2) {
    if (parts.size() >= 2) parts.pop_back();
  } else {
    parts.back() = step_by(parts.back(), delta, STEP_NUMBER_MAX);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('.');
    out += std::to_string(parts[i]);
  }
  return out;
}

std::optional<std::string> step_roman(const std::string& s, StepNumberFormat fmt,
                                      std::int32_t delta) {
  const bool roman_format =
      fmt == StepNumberFormat::upper_roman || fmt == StepNumberFormat::lower_roman;
  if (s.size() < 2 && !roman_format) return std::nullopt;
  const auto value = roman_value(s);
  if (!value) return std::nullopt;
  const std::string out = roman(static_cast<std::uint32_t>(step_by(*value, delta, ROMAN_MAX)));
  return std::any_of(s.begin(), s.end(), is_ascii_lower) ? vexil_core::ascii::lower(out) : out;
}

std::optional<std::string> step_letters(const std::string& s, std::int32_t delta) {
  if (!std::all_of(s.begin(), s.end(), is_ascii_letter)) return std::nullopt;
  constexpr std::uint64_t cap = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t value = 0;
  for (char c : s) {
    value = std::min(value * 26 + static_cast<std::uint64_t>(to_upper(c) - 'A' + 1), cap);
  }
  const std::string out = alpha(static_cast<std::uint32_t>(
      step_by(static_cast<std::int64_t>(value), delta, STEP_NUMBER_MAX)));
  return is_ascii_upper(s.front()) ? out : vexil_core::ascii::lower(out);
}

std::optional<std::string> step_trailing_number(const std::string& s, std::int32_t delta) {
  std::size_t start = s.size();
  while (start > 0 && is_ascii_digit(s[start - 1])) --start;
  const auto v = parse_u32_digits(std::string_view(s).substr(start));
  if (!v) return std::nullopt;
  return s.substr(0, start) + std::to_string(step_by(*v, delta, STEP_NUMBER_MAX));
}

}  // namespace

std::string format(StepNumberFormat format, std::uint32_t number) {
  const std::uint32_t n = std::max<std::uint32_t>(number, 1);
  switch (format) {
    case StepNumberFormat::decimal:
      return std::to_string(n);
    case StepNumberFormat::upper_alpha:
      return alpha(n);
    case StepNumberFormat::lower_alpha:
      return vexil_core::ascii::lower(alpha(n));
    case StepNumberFormat::upper_roman:
      return roman(n);
    case StepNumberFormat::lower_roman:
      return vexil_core::ascii::lower(roman(n));
  }
  return std::to_string(n);
}

std::string sanitize_step_label(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  for (const vexil_core::utf8::Scalar& s : vexil_core::utf8::decode(text)) {
    if (vexil_core::utf8::is_white_space(s.cp) || vexil_core::utf8::is_control(s.cp)) continue;
    if (kept == STEP_LABEL_MAX_CHARS) break;
    vexil_core::utf8::append_utf8(out, s.cp);
    ++kept;
  }
  return out;
}

std::string next_step_label(std::string_view label, StepNumberFormat fmt, std::int32_t delta) {
  std::string s = sanitize_step_label(label);
  if (delta == 0) return s;
  if (s.empty()) return format(fmt, 1);
  if (auto out = step_dotted(s, delta)) return *out;
  if (auto out = step_roman(s, fmt, delta)) return *out;
  if (auto out = step_letters(s, delta)) return *out;
  if (auto out = step_trailing_number(s, delta)) return *out;
  if (delta < 0) return s;
  return s + "2";
}

}  // namespace vexil_app::overlay
