// The watermark of a finished shot: its text, where it goes (tiled or in one corner), strength,
// size, spacing, angle, font, colour and weight, or an invisible mark instead. Kept in packages,
// background presets and the remembered annotation styles; its stored form is in
// shot_watermark_json.h.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace vexil_app::shot_watermark
