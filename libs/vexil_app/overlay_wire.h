// The stored form of an annotation layer: a flat record of 41 keys that spells colours as text and
// enumerations by name and spreads the layer's optional content into keys of its own. It is the
// "layer" of every element of a package's project.json; the layer's kind is stored beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/overlay.h"

namespace vexil_app::overlay {

// Fields in stored key order; default values are those a missing key reads as.
struct OverlayLayerWire {
  OverlayLayerWire() = default;
  // The stored form of a layer. A layer without content stores the content defaults. A number
  // that is not finite is stored as the value its missing key reads as (an optional one as absent;
  // a point with no position is left out), so every stored layer reads back.
  explicit OverlayLayerWire(const OverlayLayer& layer);

  bool enabled = true;
  OverlayShape shape = OverlayShape::circle;
  OverlayPoint center{0.5f, 0.5f};
  float size = 0.36f;
  float aspect = 1.0f;
  float opacity = 0.55f;
  float feather = 0.0f;
  std::optional<float> blur_radius;
  float round = 0.16f;
  std::string color = "#000000";
  float stroke_px = 8.0f;
  std::string text;
  std::optional<float> text_size;
  bool text_bold = false;
  std::optional<std::string> text_bg_color;
  std::optional<std::string> text_color;
  std::optional<float> text_bg_radius_px;
  OverlayStepStyle step_style = OverlayStepStyle::filled;
  bool step_custom = false;
  OverlayHighlightStyle highlight_style = OverlayHighlightStyle::rect;
  std::string font;
  std::uint8_t polygon_sides = 6;
  float rotate = 0.0f;
  OverlayMosaicStyle mosaic_style = OverlayMosaicStyle::classic;
  float mosaic_cell = 0.0f;
  std::optional<float> magnify;
  std::optional<OverlayPoint> text_tail;
  OverlayPoint from = DEFAULT_FROM;
  OverlayPoint to = DEFAULT_TO;
  std::vector<OverlayPoint> points;
  bool dashed = false;
  OverlayStrokeStyle stroke_style = OverlayStrokeStyle::solid;
  OverlayArrowHead arrow_head = OverlayArrowHead::open;
  bool both_ends = false;
  OverlayPathKind path_kind = OverlayPathKind::straight;
  OverlayStrokeMotion stroke_motion = OverlayStrokeMotion::static_;
  bool stroke_reverse = false;
  bool stroke_loop = true;
  float stroke_speed = 0.45f;
  std::uint32_t fade_in_ms = 0;
  std::uint32_t fade_out_ms = 0;

  friend bool operator==(const OverlayLayerWire&, const OverlayLayerWire&) = default;
};

}  // namespace vexil_app::overlay
