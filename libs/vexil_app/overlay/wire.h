// The stored form of an annotation layer: a flat record of 41 keys that spells colours as text and
// enumerations by name and spreads the layer's optional content into keys of its own. It is the
// "layer" of every element of a package's project.json; the layer's kind is stored beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/overlay/overlay.h"
#include "vexil_core/json/json.h"

// A point is stored as the array [x, y].
template <>
struct vexil_core::json::Codec<vexil_app::overlay::OverlayPoint> : vexil_core::json::CodecBase {
  using Point = vexil_app::overlay::OverlayPoint;
  using Pair = std::array<float, 2>;
  static void write(Writer& w, const Point& p) { Codec<Pair>::write(w, Pair{p.x, p.y}); }
  static Status read(TextReader& r, Point& out) {
    Pair pair{};
    VEXIL_TRY(Codec<Pair>::read(r, pair));
    out = {pair[0], pair[1]};
    return {};
  }
  static Status from_value(const Value& v, Point& out) {
    Pair pair{};
    VEXIL_TRY(Codec<Pair>::from_value(v, pair));
    out = {pair[0], pair[1]};
    return {};
  }
};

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

// Keys in stored order. Optional keys read null as absent; "text_bg_color", "text_color",
// "text_bg_radius_px", "magnify" and "text_tail" are left out when absent, "font" when empty and
// "points" when empty; "blur_radius" and "text_size" are written null when absent.
constexpr auto json_record(vexil_core::json::Tag<OverlayLayerWire>) {
  using namespace vexil_core::json;
  using W = OverlayLayerWire;
  return record<W>(
      "OverlayLayerWire", field("enabled", &W::enabled), field("shape", &W::shape),
      field("center", &W::center), field("size", &W::size), field("aspect", &W::aspect),
      field("opacity", &W::opacity), field("feather", &W::feather),
      field("blur_radius", &W::blur_radius), field("round", &W::round), field("color", &W::color),
      field("stroke_px", &W::stroke_px), field("text", &W::text), field("text_size", &W::text_size),
      field("text_bold", &W::text_bold),
      field("text_bg_color", &W::text_bg_color).skip_if(is_absent<std::string>),
      field("text_color", &W::text_color).skip_if(is_absent<std::string>),
      field("text_bg_radius_px", &W::text_bg_radius_px).skip_if(is_absent<float>),
      field("step_style", &W::step_style), field("step_custom", &W::step_custom),
      field("highlight_style", &W::highlight_style),
      field("font", &W::font).skip_if(is_empty<std::string>),
      field("polygon_sides", &W::polygon_sides), field("rotate", &W::rotate),
      field("mosaic_style", &W::mosaic_style), field("mosaic_cell", &W::mosaic_cell),
      field("magnify", &W::magnify).skip_if(is_absent<float>),
      field("text_tail", &W::text_tail).skip_if(is_absent<OverlayPoint>), field("from", &W::from),
      field("to", &W::to), field("points", &W::points).skip_if(is_empty<std::vector<OverlayPoint>>),
      field("dashed", &W::dashed), field("stroke_style", &W::stroke_style),
      field("arrow_head", &W::arrow_head), field("both_ends", &W::both_ends),
      field("path_kind", &W::path_kind), field("stroke_motion", &W::stroke_motion),
      field("stroke_reverse", &W::stroke_reverse), field("stroke_loop", &W::stroke_loop),
      field("stroke_speed", &W::stroke_speed), field("fade_in_ms", &W::fade_in_ms),
      field("fade_out_ms", &W::fade_out_ms));
}

}  // namespace vexil_app::overlay

// Compiled once, in wire.cpp.
VEXIL_JSON_RECORD_CODEC(vexil_app::overlay::OverlayLayerWire);
