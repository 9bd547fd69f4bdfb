// Colours as hue, saturation and value, shared by the colour dialogs of the area picker and the
// editor and by the painters of their hue bars and squares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexil_ui::theme {

// Hue in degrees 0..360, saturation and value 0..1.
struct Hsv {
  float h = 0;
  float s = 0;
  float v = 0;
};

// "#RRGGBB" (or "RRGGBB", three digits too) as hue, saturation and value; none for other text.
std::optional<Hsv> hex_to_hsv(std::string_view hex);
// Hue taken modulo 360, saturation and value clamped to 0..1 (not finite: 0), channels rounded
// half away from zero: 0xRRGGBB.
uint32_t hsv_to_rgb(float h, float s, float v);
// The same as "#RRGGBB" in upper case.
std::string hsv_to_hex(float h, float s, float v);

}  // namespace vexil_ui::theme
