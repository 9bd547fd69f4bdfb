#include "vexil_ui/windows/screenshots/editor/props/colors.h"

#include <cctype>

#include "vexil_app/overlay/overlay.h"
#include "vexil_core/ascii.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

const char* slot_prefix(uint8_t slot) {
  switch (slot) {
    case 0:
      return "shot-color-";
    case 1:
      return "shot-text-bg-";
    case 2:
      return "shot-text-color-";
    case 3:
      return "shot-wm-color-";
    case 4:
      return "shot-bg-sc-";
    case 5:
      return "shot-bg-c1-";
    default:
      return "shot-bg-c2-";
  }
}

std::string prefix(uint8_t slot, uint8_t stop) {
  if (slot >= 7) return "shot-bg-st" + std::to_string(stop) + "-";
  return slot_prefix(slot);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view skip_hashes(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text;
}

// Six hex digits, or nothing.
std::optional<uint32_t> six_digits(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + uint32_t(d);
  }
  return v;
}

}  // namespace

std::string swatch_id(uint8_t slot, uint8_t stop, std::string_view hex) {
  return prefix(slot, stop) + std::string(hex);
}

std::string transparent_swatch_id(uint8_t slot, uint8_t stop) {
  return prefix(slot, stop) + (slot == 1 || slot == 2 || slot == 3 ? "none" : "transparent");
}

std::string custom_swatch_id(uint8_t slot, uint8_t stop) { return prefix(slot, stop) + "custom"; }

uint32_t parse_hex_rgb(std::string_view text) {
  return six_digits(skip_hashes(vexil_core::ascii::trim(text))).value_or(0x888888);
}

Rgba hex_to_rgba(std::string_view text) {
  text = skip_hashes(text);
  const auto pair = [&](std::size_t at) -> uint8_t {
    if (at + 2 > text.size()) return 0x88;
    const std::string_view two = text.substr(at, 2);
    int v = 0;
    std::size_t i = 0;
    if (two[0] == '+') i = 1;
    for (; i < 2; ++i) {
      const int d = hex_digit(two[i]);
      if (d < 0) return 0x88;
      v = v * 16 + d;
    }
    return uint8_t(v);
  };
  return {pair(0), pair(2), pair(4), 255};
}

bool is_light(std::string_view hex) {
  const auto colour = vexil_app::overlay::OverlayColor::parse(hex);
  if (!colour || colour->is_transparent()) return false;
  const uint32_t r = (colour->value >> 16) & 0xFF, g = (colour->value >> 8) & 0xFF,
                 b = colour->value & 0xFF;
  return 299 * r + 587 * g + 114 * b >= 160000;
}

SwatchMarks swatch_marks(std::string_view current, bool current_transparent, bool editor_open) {
  SwatchMarks out;
  out.transparent = current_transparent;
  if (!current_transparent) {
    for (std::size_t i = 0; i < 16; ++i) {
      const char* hex = i < 8 ? kSwatchRow1[i] : kSwatchRow2[i - 8];
      if (vexil_core::ascii::equal_ignoring_case(current, hex)) out.marked = int(i);
    }
  }
  const bool custom_colour = !current_transparent && out.marked < 0;
  out.custom = custom_colour || editor_open;
  if (custom_colour) {
    if (const auto rgb = six_digits(skip_hashes(current))) {
      out.custom_filled = true;
      out.custom_rgb = *rgb;
    }
  }
  return out;
}

}  // namespace vexil_ui::windows::screenshots::editor::props
