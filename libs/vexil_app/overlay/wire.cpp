#include "vexil_app/overlay/wire.h"

#include <cmath>

#include "vexil_app/overlay/finite.h"

namespace vexil_app::overlay {

using finite::finite_or;

namespace {

std::optional<float> finite_optional(std::optional<float> v) {
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

OverlayPoint finite_point_or(OverlayPoint p, OverlayPoint fallback) {
  return {finite_or(p.x, fallback.x), finite_or(p.y, fallback.y)};
}

bool is_finite_point(OverlayPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::optional<OverlayPoint> finite_optional_point(std::optional<OverlayPoint> p) {
  if (p && !is_finite_point(*p)) return std::nullopt;
  return p;
}

std::vector<OverlayPoint> finite_points(const std::vector<OverlayPoint>& points) {
  std::vector<OverlayPoint> out;
  out.reserve(points.size());
  for (const OverlayPoint& p : points) {
    if (is_finite_point(p)) out.push_back(p);
  }
  return out;
}

std::optional<std::string> color_text(const std::optional<OverlayColor>& c) {
  if (!c) return std::nullopt;
  return c->to_hex();
}

std::optional<OverlayColor> color_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return OverlayColor::parse_or_black(*text);
}

}  // namespace

OverlayLayerWire::OverlayLayerWire(const OverlayLayer& layer) {
  const OverlayLayerWire d;  // values of missing keys
  const OverlayContent& c = layer.content();
  enabled = layer.enabled;
  shape = layer.shape;
  center = finite_point_or(layer.center, d.center);
  size = finite_or(layer.size, d.size);
  aspect = finite_or(layer.aspect, d.aspect);
  opacity = finite_or(layer.opacity, d.opacity);
  feather = finite_or(layer.feather, d.feather);
  blur_radius = finite_optional(c.blur_radius);
  round = finite_or(layer.round, d.round);
  color = layer.color.to_hex();
  stroke_px = finite_or(layer.stroke_px, d.stroke_px);
  text = c.text;
  text_size = finite_optional(c.text_size);
  text_bold = c.text_bold;
  text_bg_color = color_text(c.text_bg_color);
  text_color = color_text(c.text_color);
  text_bg_radius_px = finite_optional(c.text_bg_radius_px);
  step_style = c.step_style;
  step_custom = c.step_custom;
  highlight_style = c.highlight_style;
  font = c.font;
  polygon_sides = layer.polygon_sides;
  rotate = finite_or(layer.rotate, d.rotate);
  mosaic_style = c.mosaic_style;
  mosaic_cell = finite_or(c.mosaic_cell, d.mosaic_cell);
  magnify = finite_optional(c.magnify);
  text_tail = finite_optional_point(c.text_tail);
  from = finite_point_or(c.from, d.from);
  to = finite_point_or(c.to, d.to);
  points = finite_points(c.points);
  dashed = layer.dashed;
  stroke_style = layer.stroke_style;
  arrow_head = layer.arrow_head;
  both_ends = layer.both_ends;
  path_kind = layer.path_kind;
  stroke_motion = layer.stroke_motion;
  stroke_reverse = layer.stroke_reverse;
  stroke_loop = layer.stroke_loop;
  stroke_speed = finite_or(layer.stroke_speed, d.stroke_speed);
  fade_in_ms = layer.fade_in_ms;
  fade_out_ms = layer.fade_out_ms;
}

OverlayLayer::OverlayLayer(const OverlayLayerWire& w) {
  const OverlayLayerWire d;  // values of missing keys
  enabled = w.enabled;
  shape = w.shape;
  center = finite_point_or(w.center, d.center);
  size = finite_or(w.size, d.size);
  aspect = finite_or(w.aspect, d.aspect);
  opacity = finite_or(w.opacity, d.opacity);
  feather = finite_or(w.feather, d.feather);
  round = finite_or(w.round, d.round);
  color = OverlayColor::parse_or_black(w.color);
  stroke_px = finite_or(w.stroke_px, d.stroke_px);
  polygon_sides = w.polygon_sides;
  rotate = finite_or(w.rotate, d.rotate);
  dashed = w.dashed;
  stroke_style = w.stroke_style;
  arrow_head = w.arrow_head;
  both_ends = w.both_ends || w.arrow_head == OverlayArrowHead::both;
  path_kind = w.path_kind;
  stroke_motion = w.stroke_motion;
  stroke_reverse = w.stroke_reverse;
  stroke_loop = w.stroke_loop;
  stroke_speed = finite_or(w.stroke_speed, d.stroke_speed);
  fade_in_ms = w.fade_in_ms;
  fade_out_ms = w.fade_out_ms;

  OverlayContent c;
  c.text = w.text;
  c.font = w.font;
  c.points = finite_points(w.points);
  c.text_size = finite_optional(w.text_size);
  c.text_bold = w.text_bold;
  c.text_color = color_of(w.text_color);
  c.text_bg_color = color_of(w.text_bg_color);
  c.text_bg_radius_px = finite_optional(w.text_bg_radius_px);
  c.text_tail = finite_optional_point(w.text_tail);
  c.step_style = w.step_style;
  c.step_custom = w.step_custom;
  c.highlight_style = w.highlight_style;
  c.mosaic_style = w.mosaic_style;
  c.mosaic_cell = finite_or(w.mosaic_cell, d.mosaic_cell);
  c.blur_radius = finite_optional(w.blur_radius);
  c.magnify = finite_optional(w.magnify);
  c.from = finite_point_or(w.from, d.from);
  c.to = finite_point_or(w.to, d.to);
  // Content only when some value differs from its default; otherwise stored texts and lists are
  // dropped with it.
  if (!c.is_default()) set_content(std::move(c));
}

// ---- stored names ------------------------------------------------------------------------------

using vexil_core::json::EnumTable;
using vexil_core::json::Tag;

const EnumTable& json_enum_table(Tag<OverlayMode>) {
  static const EnumTable table{"mask",   "highlight", "arrow",    "box",         "outline",
                               "circle", "text",      "mosaic",   "highlighter", "step",
                               "blur",   "pen",       "magnifier"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayShape>) {
  static const EnumTable table{"circle", "rounded_rect", "rectangle",
                               "square", "ellipse",      "polygon"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayArrowHead>) {
  static const EnumTable table{"none",  "open",    "filled", "both",
                               "stick", "diamond", "circle", "taper"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayStrokeStyle>) {
  static const EnumTable table{"solid",     "dashed",     "dotted",      "dash_dot",
                               "long_dash", "short_dash", "dash_dot_dot"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayPathKind>) {
  static const EnumTable table{"straight", "curved"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayStrokeMotion>) {
  static const EnumTable table{"static", "march"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayStepStyle>) {
  static const EnumTable table{"filled", "outline", "square", "square_outline"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayHighlightStyle>) {
  static const EnumTable table{"rect", "marker", "chisel", "soft", "spotlight"};
  return table;
}

const EnumTable& json_enum_table(Tag<OverlayMosaicStyle>) {
  static const EnumTable table{"classic", "dots",  "stripes",     "frost",
                               "brick",   "solid", "blur_smooth", "blur_secure"};
  return table;
}

const EnumTable& json_enum_table(Tag<StepNumberFormat>) {
  static const EnumTable table{"decimal", "upper_alpha", "lower_alpha", "upper_roman",
                               "lower_roman"};
  return table;
}

}  // namespace vexil_app::overlay

VEXIL_JSON_RECORD_CODEC_DEFINE(vexil_app::overlay::OverlayLayerWire)
