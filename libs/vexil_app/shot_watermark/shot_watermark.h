// The watermark of a finished shot: its text, where it goes (tiled or in one corner), strength,
// size, spacing, angle, font, colour and weight, or an invisible mark instead. Kept in packages,
// background presets and the remembered annotation styles; its stored form is in
// json.h. The invisible mark hides the text in the lowest bit of each pixel's blue
// byte; drawing the visible text is the burn-in's (shot_annotate/watermark_burn.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vexil_core/json/fwd.h"

namespace vexil_app::shot_watermark {

enum class WatermarkAnchor : uint8_t { Tile, TopLeft, TopRight, BottomLeft, BottomRight };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<WatermarkAnchor>);

// The values are kept as stored; drawing holds them within its ranges (opacity 0.05..1, size and
// spacing 0..1, angle -60..60 degrees).
struct ShotWatermark {
  std::string text;
  WatermarkAnchor anchor = WatermarkAnchor::Tile;
  float opacity = 0.22f;
  float size = 0.38f;
  float spacing = 0.55f;
  float angle = -28.0f;  // degrees, positive turns clockwise on screen
  std::string font;      // empty: the system interface font
  std::string color = "#FFFFFF";
  bool bold = false;
  bool digital = false;  // embed the text invisibly instead of drawing it

  friend bool operator==(const ShotWatermark&, const ShotWatermark&) = default;
};

// Makes every number finite: a NaN takes the field's default, an infinity the bound of the
// drawing range it runs into.
void keep_finite(ShotWatermark& watermark);

// Magic and version at the start of the invisible watermark's payload.
inline constexpr std::string_view LSB_MAGIC = "VXWM";
inline constexpr uint8_t LSB_VERSION = 1;

// Hides `text` (trimmed, cut to at most 65535 bytes at a character boundary) in the lowest bit
// of the first byte of each pixel, one payload bit per pixel in row-major order, most significant
// bit first: "VXWM", version 1, the length as 16-bit big-endian, the text. Does nothing for an
// empty image or text, a buffer shorter than width x height x 4, or an image with fewer pixels
// than payload bits.
void embed_lsb_watermark(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                         std::string_view text);

}  // namespace vexil_app::shot_watermark
