// The colour swatches of every colour slot: the sixteen fixed colours, their element ids, which
// swatch is marked for the slot's current colour, and the lenient colour-text readers the
// swatches and the colour editor paint from. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexil_ui::windows::screenshots::editor::props {

// Slots: 0 layer colour, 1 text background, 2 step number colour, 3 watermark colour,
// 4 solid background, 5 and 6 the two gradient colours, 7 and above a custom gradient stop.
inline constexpr std::array<const char*, 8> kSwatchRow1 = {
    "#FFFFFF", "#EF4444", "#F97316", "#EAB308", "#22C55E", "#06B6D4", "#3B82F6", "#A855F7"};
inline constexpr std::array<const char*, 8> kSwatchRow2 = {
    "#E5E7EB", "#FCA5A5", "#FDBA74", "#FDE68A", "#86EFAC", "#67E8F9", "#93C5FD", "#D8B4FE"};

// "shot-color-#EF4444", "shot-bg-st2-#EF4444"; the suffix may also be "transparent", "none" or
// "custom" (use the ids below for those).
std::string swatch_id(uint8_t slot, uint8_t stop, std::string_view hex);
std::string transparent_swatch_id(uint8_t slot, uint8_t stop);
std::string custom_swatch_id(uint8_t slot, uint8_t stop);

// Trims blanks, drops every leading '#', and reads exactly six hex digits; anything else is grey
// 0x888888.
uint32_t parse_hex_rgb(std::string_view text);

// Red, green, blue (and 255 alpha) of a colour text, pair by pair after the leading '#'s: a pair
// that is missing or no number reads 0x88; a pair may carry a leading '+' ("+F" is 15).
struct Rgba {
  uint8_t r = 0x88, g = 0x88, b = 0x88, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
Rgba hex_to_rgba(std::string_view text);

// A colour is light when 299 R + 587 G + 114 B reaches 160000 (unmarked light swatches get a grey
// border so they stay visible on a white panel).
bool is_light(std::string_view hex);

// Which swatch is marked for the slot's current colour.
struct SwatchMarks {
  int marked = -1;           // index 0..15 over both rows, or -1
  bool transparent = false;  // the transparent swatch
  bool custom = false;       // the custom swatch (a custom colour, or the editor open on the slot)
  // The custom swatch is filled with this colour (0xRRGGBB) instead of showing a plus.
  bool custom_filled = false;
  uint32_t custom_rgb = 0;
};
SwatchMarks swatch_marks(std::string_view current, bool current_transparent, bool editor_open);

}  // namespace vexil_ui::windows::screenshots::editor::props
